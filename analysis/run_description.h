#pragma once
// What a run was asked to compute, so that a file found later says what produced it and can be
// reproduced: the program, its version and every parameter. JSON carries it as objects; csv-shaped
// output may carry it as "# key: value" lines before its header.
//
//   {"program": ..., "version": ..., "parameters": {"sigma_text": ..., "sigma": ...,
//    "aux_text": ..., "aux": ..., "decimal_separator": ..., "conductivity": ..., "solver": ...,
//    "space_steps": ..., "time_steps": ..., "eps": ... [, "refinements": ..., "time_refinement": ...]}}
//
// The study adds its two refinement parameters; its space_steps and time_steps are its first grid's.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "analysis/run_parameters.h"
#include "solver/solver_state.h"

namespace analysis {

// Objects keep their keys in the order written: a reader meets the program before its parameters.
using Json = nlohmann::ordered_json;

// The shortest text that reads back as exactly v, '.' as the decimal point.
std::string ShortestText(double v);

std::string_view ProgramVersion();

// The description of a run of p by program, whose input fields have been converted into fields.
Json DescribeRun(std::string_view program, const RunParameters& p, const solver::SolverState& fields);
// The same for the study of p, with its refinement parameters.
Json DescribeStudy(std::string_view program, const RunParameters& p, const solver::SolverState& fields);

// The description's program, version and parameters as "# key: value" lines, one per key: texts
// that came from the user (which may hold blanks, newlines or anything else) as JSON strings,
// numbers in their shortest exact form, names as they are.
std::string HeaderComments(const Json& description);

// A JSON text with every number in its shortest exact form; a byte that is not UTF-8 (only a
// decimal separator can be one) becomes U+FFFD rather than failing the run.
std::string JsonText(const Json& value);

// The description as the head of a longer JSON document: the object without its closing brace,
// then ,"key":[ and a newline. The writer follows with the array's entries and closes with ]}.
std::string JsonArrayHead(const Json& description, std::string_view key);

}  // namespace analysis
