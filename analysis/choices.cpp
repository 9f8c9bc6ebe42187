/*
 * Translates between the choices of a run and their names by searching the tables of the header,
 * so a new table row is enough for both directions.
 */
#include "analysis/choices.h"

#include <algorithm>

namespace analysis {

namespace {

// The returned view points into the table's string literals and so stays valid after the call. A
// value without a row gives an empty view.
template <class T, std::size_t Count>
std::string_view NameOf(const NamedChoice<T> (&choices)[Count], T value) {
    const auto choice = std::find_if(std::begin(choices), std::end(choices),
                                     [value](const NamedChoice<T>& c) { return c.Value == value; });
    return choice != std::end(choices) ? choice->Name : std::string_view();
}

// The comparison is exact and respects case: "newton" is found, "Newton" gives none.
template <class T, std::size_t Count>
std::optional<T> ValueOf(const NamedChoice<T> (&choices)[Count], std::string_view name) {
    const auto choice = std::find_if(std::begin(choices), std::end(choices),
                                     [name](const NamedChoice<T>& c) { return c.Name == name; });
    if (choice == std::end(choices))
        return std::nullopt;
    return choice->Value;
}

}  // namespace

std::string_view ConductivityName(solver::ConductivityForm form) { return NameOf(ConductivityForms, form); }

std::string_view SolverName(const solver::GridOptions& grid) { return NameOf(LayerSolvers, grid.Solver); }

std::optional<solver::ConductivityForm> ParseConductivity(std::string_view name) {
    return ValueOf(ConductivityForms, name);
}

std::optional<solver::LayerSolver> ParseSolver(std::string_view name) { return ValueOf(LayerSolvers, name); }

}  // namespace analysis
