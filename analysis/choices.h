#pragma once
// The names of a run's choices, as --conductivity and --solver and the Python module's keywords
// take them and as every description of a run prints them: one table per choice, in the order the
// help lists them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "solver/solver.h"

namespace analysis {

template <class T>
struct NamedChoice {
    std::string_view Name;
    T Value;
};

inline constexpr NamedChoice<solver::ConductivityForm> ConductivityForms[] = {
    {"sum-power", solver::ConductivityForm::SumPower},
    {"mean-power", solver::ConductivityForm::MeanPower},
};
inline constexpr NamedChoice<solver::LayerSolver> LayerSolvers[] = {
    {"picard", solver::LayerSolver::Picard},
    {"newton", solver::LayerSolver::Newton},
};

std::string_view ConductivityName(solver::ConductivityForm form);
// The layer solver that grid runs, by the name that selects it.
std::string_view SolverName(const solver::GridOptions& grid);

// The choice a name selects; none for a name that is not in the table.
std::optional<solver::ConductivityForm> ParseConductivity(std::string_view name);
std::optional<solver::LayerSolver> ParseSolver(std::string_view name);

// The names of a table as the messages list them, each between quote and quote: "'a', 'b' or 'c'".
template <class T, std::size_t Count>
std::string QuotedNames(const NamedChoice<T> (&choices)[Count], std::string_view quote) {
    std::string list;
    for (std::size_t k = 0; k < Count; ++k) {
        if (k > 0)
            list += k + 1 == Count ? " or " : ", ";
        list += quote;
        list += choices[k].Name;
        list += quote;
    }
    return list;
}

}  // namespace analysis
