#pragma once
// What the page downloads, in lumbra-cli's own forms, from the core's results (analysis/ gives the
// description, the layer errors, the study and its orders; these only lay them out):
//   RunJson    lumbra-cli --format json: the run's description, then one line per layer with
//              {"layer", "t", "iterations", "max_error", "l1_error", "l2_error"}
//   CsvText    lumbra-cli --format csv: layer,node,t,x,u,y for every layer and node
//   StudyJson / StudyCsv   lumbra-cli's --format study-json and --format study texts
// Numbers are the shortest texts that read back exactly, with '.'; JSON is nlohmann's, as lumbra-cli's.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/run_parameters.h"
#include "analysis/study.h"
#include "solver/solver_state.h"

namespace web {

// The name the texts carry: they are lumbra-cli's outputs, byte for byte.
inline constexpr const char* ProgramName = "lumbra-cli";

// The state's whole tables; iterations[n]: the iterations layer n took (0 for layer 0).
std::string RunJson(const analysis::RunParameters& p, const solver::SolverState& s,
                    const std::vector<std::int32_t>& iterations);

std::string CsvText(const solver::SolverState& s);

// fields: the state the two texts were converted into.
std::string StudyJson(const analysis::RunParameters& p, const solver::SolverState& fields,
                      const std::vector<analysis::StudyRow>& rows);
std::string StudyCsv(const std::vector<analysis::StudyRow>& rows);

}  // namespace web
