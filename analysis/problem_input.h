#pragma once
// The user's own problem as the front ends read it (lumbra-cli's options and problem file, the page's
// fields, which take the same texts), before anything is compiled or computed:
//
//   --problem FILE.json  ->  ProblemInput (the file's keys)
//   --k, --source, ..., --set  ->  ProblemInput (the command line's)
//   Merged(file, line): every key the line gives replaces the file's; --set's names replace the
//   file's parameters of the same name one by one
//   ProblemJson(input): the same keys written back, the "problem" object of a run's JSON, which
//   --problem reads again
//
// The file is one JSON object (or a run's JSON, whose "problem" object is taken):
//
//   {"k": "1 + u^2", "source": "0", "initial": "sin(pi*x)",
//    "left": {"value": "0"}, "right": {"flux": "1"} | {"cooling": ["h", "u_env"]},
//    "interval": [0, 1], "start_time": 0, "end_time": 0.1,
//    "exact": "exp(-t)*sin(pi*x)", "parameters": {"h": 2, "u_env": 0},
//    "interface": "midpoint", "points": [0.1, 0.5]}
//
// every key optional; an expression may be given as a JSON number too. A key the reader does not
// know, or a value of the wrong shape, is an error that names the file and the key.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/problem.h"

namespace analysis {

// A text that the reader of one option or field does not take ("--left needs value:EXPR, ..."):
// lumbra-cli reports it with its usage. Input that is inconsistent as a whole, or a problem file
// that cannot be read, is EProblemInput.
class EProblemText : public rtl::Exception {
public:
    using Exception::Exception;
};

// What one end fixes, by name (BoundaryKinds): "value" (u = g(t)), "flux" (k du/dn = q(t),
// n the outward normal: the heat flowing in) or "cooling" (k du/dn = h (u_env - u), two texts: h
// and u_env). Fewer texts where an exact solution gives the data.
struct BoundaryInput {
    std::string Kind;
    std::vector<std::string> Texts;
};

struct ProblemInput {
    std::optional<std::string> K;
    std::optional<std::string> Source;
    std::optional<std::string> Initial;
    std::optional<BoundaryInput> Left;
    std::optional<BoundaryInput> Right;
    std::optional<double> A;
    std::optional<double> B;
    std::optional<double> StartTime;
    std::optional<double> EndTime;
    std::optional<std::string> Exact;
    std::optional<std::string> Interface;
    std::optional<std::vector<double>> Points;  // the study's points (absent: the quarter points)
    std::map<std::string, double, std::less<>> Parameters;
};

// What a problem that leaves them out has: the unit interval from t = 0 to 1.
inline constexpr double DefaultProblemA = 0.0;
inline constexpr double DefaultProblemB = 1.0;
inline constexpr double DefaultProblemStartTime = 0.0;
inline constexpr double DefaultProblemEndTime = 1.0;
// The points at which a study without an exact solution estimates the solution unless the input
// chooses them: the quarter points of the interval.
inline constexpr double StudyPointFractions[] = {0.25, 0.5, 0.75};

// "value:EXPR", "flux:EXPR" or "cooling:H,UENV" (the comma outside any parentheses), for the
// option named option; with an exact solution the kind alone ("flux") or cooling's H alone
// ("cooling:H") will do. EProblemText for an unknown kind.
BoundaryInput ParseBoundary(std::string_view option, std::string_view text);
// "a,b" with a < b, both finite.
void ParseInterval(std::string_view text, ProblemInput& input);
// A finite number, the whole text in C syntax.
double ParseFinite(std::string_view option, std::string_view text);
// "x1,x2,...": the study's points, one or more finite numbers (checked against [a, b] by the study).
void ParsePoints(std::string_view text, ProblemInput& input);
// "name=value,name2=value2": names as the expressions write them, values finite numbers.
void ParseSettings(std::string_view text, ProblemInput& input);

// The problem in the file at path. EProblemInput naming the file: it cannot be read, is not JSON, or
// holds a key or a value the format does not have.
ProblemInput ReadProblemFile(const std::string& path);
// The same from a JSON value; where names the source in messages ("FILE" or "problem").
ProblemInput ProblemFromJson(const nlohmann::json& value, std::string_view where);

// EProblemInput for an interval without a < b, an end time not after the start time, or no start
// (neither initial nor exact), in that order.
void CheckProblemInput(const ProblemInput& input);

// file with every key that line gives in its place.
ProblemInput Merged(ProblemInput file, const ProblemInput& line);

// The keys given, in the file's order and shape.
nlohmann::ordered_json ProblemJson(const ProblemInput& input);

// The core's problem: what input leaves out as ProblemStatement has it.
ProblemStatement StatementOf(const ProblemInput& input);
// Every key of statement, in the file's shape: the "problem" of a run's JSON, which reads back as statement.
nlohmann::ordered_json StatementJson(const ProblemStatement& statement);

}  // namespace analysis
