// The user's own problem in the module: the fields as lumbra-cli's options take them, read by
// lumbra-cli's readers (analysis/problem_input), compiled and run by the core, and written out as
// lumbra-cli --format csv / --format json write them.
//
//   lumbra_problem(request)          compiles and runs; keeps the layers; returns the run's JSON text
//   lumbra_problem_layers(times)     the kept run's layers nearest the given absolute times
//   lumbra_problem_csv()             the kept run as lumbra-cli --format csv
//   lumbra_problem_study(request)    lumbra-cli's study of the problem: errors and orders per grid
//                                    with an exact solution, the three-grid estimates without one
//   lumbra_problem_file(file)        a problem file (or a run's JSON) read as --problem reads it,
//                                    every key written back
//
// A request: {"k", "source", "initial", "left", "right", "interval", "start_time", "end_time",
// "set", "exact", "interface"}: each the text of lumbra-cli's option of that name, left out (or
// empty) where the option is not given; with "solver", "space_steps", "time_steps", "eps" and, for
// the study, "refinements" and "time_refinement".
// A failure returns {"ok": false, "message", "input": true for input the run never started on}; a
// failed run keeps the last good one. Progress goes to Module.onProgress(grid, layer) per layer.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "analysis/choices.h"
#include "analysis/problem.h"
#include "analysis/run_description.h"
#include "analysis/problem_input.h"
#include "expression/expression.h"
#include "platform/rtl/checked_math.h"
#include "platform/rtl/display_message.h"
#include "platform/rtl/number_chars.h"
#include "solver/problem.h"
#include "web/src/run_text.h"

EM_JS(void, ReportProblemProgress, (int grid, int layer), {
    if (Module["onProgress"])
        Module["onProgress"](grid, layer);
});

namespace {

using analysis::Json;

// The last good run: what the figure and the csv read.
struct KeptRun {
    std::vector<double> X;  // the nodes
    std::vector<double> T;  // the layers' absolute times
    std::vector<double> U;  // layer n's node j at n * X.size() + j
    std::vector<double> Y;  // the same for the exact solution; empty without one
};
KeptRun kept;
std::string answer;  // what the last call returned

const char* Return(const Json& value) {
    answer = analysis::JsonText(value);
    return answer.c_str();
}

std::string Field(const Json& r, const char* key) {
    const auto it = r.find(key);
    return it != r.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The request's fields through lumbra-cli's own readers of its options.
analysis::ProblemInput InputOf(const Json& r) {
    analysis::ProblemInput input;
    const auto given = [&r](const char* key, std::optional<std::string>& to) {
        if (std::string text = Field(r, key); !text.empty())
            to = std::move(text);
    };
    given("k", input.K);
    given("source", input.Source);
    given("initial", input.Initial);
    given("exact", input.Exact);
    given("interface", input.Interface);
    if (const std::string text = Field(r, "left"); !text.empty())
        input.Left = analysis::ParseBoundary("--left", text);
    if (const std::string text = Field(r, "right"); !text.empty())
        input.Right = analysis::ParseBoundary("--right", text);
    if (const std::string text = Field(r, "interval"); !text.empty())
        analysis::ParseInterval(text, input);
    if (const std::string text = Field(r, "start_time"); !text.empty())
        input.StartTime = analysis::ParseFinite("--start-time", text);
    if (const std::string text = Field(r, "end_time"); !text.empty())
        input.EndTime = analysis::ParseFinite("--end-time", text);
    if (const std::string text = Field(r, "set"); !text.empty())
        analysis::ParseSettings(text, input);
    return input;
}

solver::GridOptions GridOf(const Json& r) {
    solver::GridOptions grid;
    grid.Solver = analysis::ParseSolver(r.value("solver", "picard")).value_or(solver::LayerSolver::Picard);
    grid.SpaceSteps = r.value("space_steps", grid.SpaceSteps);
    grid.TimeSteps = r.value("time_steps", grid.TimeSteps);
    grid.Eps = r.value("eps", grid.Eps);
    return grid;
}

struct Compiled {
    analysis::ProblemStatement Statement;
    solver::Problem Problem;
    std::vector<std::string> Warnings;
};

// Raises what lumbra-cli reports as a usage error: analysis::EProblemText (a field's reader),
// expression::ExpressionError, analysis::EProblemInput.
Compiled Compile(const Json& r) {
    const analysis::ProblemInput input = InputOf(r);
    analysis::CheckProblemInput(input);
    Compiled c{analysis::StatementOf(input), {}, {}};
    c.Problem = analysis::CompileProblem(c.Statement, c.Warnings);
    return c;
}

// lumbra-cli's description of a problem's run (its JSON's head, before "layers").
Json Describe(const solver::GridOptions& grid, const analysis::ProblemStatement& statement) {
    Json parameters = {{"solver", analysis::SolverName(grid)},
                       {"space_steps", grid.SpaceSteps},
                       {"time_steps", grid.TimeSteps},
                       {"eps", grid.Eps}};
    return {{"program", web::ProgramName},
            {"version", analysis::ProgramVersion()},
            {"parameters", std::move(parameters)},
            {"problem", analysis::StatementJson(statement)}};
}

// Input lumbra-cli refuses before it computes: its message as lumbra-cli prints it after
// "lumbra-cli: " (an expression's with its caret line); anything else, the window's kind of message.
template <class Body>
const char* Guarded(Body&& body) {
    Json failure = {{"ok", false}, {"input", false}};
    try {
        return body();
    } catch (const expression::ExpressionError& e) {
        failure["message"] = e.Message();
        failure["input"] = true;
    } catch (const analysis::EProblemInput& e) {
        failure["message"] = e.Message();
        failure["input"] = true;
    } catch (const analysis::EProblemText& e) {
        failure["message"] = e.Message();
        failure["input"] = true;
    } catch (const rtl::Exception& e) {
        failure["message"] = rtl::MessageForDisplay(e.Message());
    } catch (const std::bad_alloc&) {
        failure["message"] = rtl::MessageForDisplay("Out of memory");
    } catch (const Json::exception& e) {
        failure["message"] = std::string("The request is not understood: ") + e.what();
    }
    return Return(failure);
}

void AppendShortest(std::string& out, double v) {
    char text[rtl::ShortestCharsMax];
    out.append(text, rtl::ShortestChars(text, text + sizeof text, v).ptr);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* lumbra_problem(const char* requestText) {
    return Guarded([&] {
        const Json r = Json::parse(requestText);
        const solver::GridOptions grid = GridOf(r);
        const Compiled c = Compile(r);
        const solver::Problem& problem = c.Problem;
        const bool exact = problem.Exact.has_value();
        KeptRun run;
        std::string json = analysis::JsonArrayHead(Describe(grid, c.Statement), "layers");
        std::vector<std::int32_t> iterations(static_cast<std::size_t>(grid.TimeSteps) + 1, 0);
        solver::SolverState s;
        // A fault of the text (an error sum that overflows) waits for the computation to end, as
        // in lumbra-cli: a fault of a later layer is the one reported.
        std::exception_ptr textFault;
        solver::StreamProblem(
            problem, s, grid,
            [&](const solver::FinishedLayer& layer) {
                ReportProblemProgress(0, layer.Layer);
                if (textFault)
                    return;
                try {
                    const double t = rtl::CheckedAdd(problem.StartTime, s.TLayers[static_cast<std::size_t>(layer.Layer)]);
                    run.T.push_back(t);
                    run.U.insert(run.U.end(), layer.U.begin(), layer.U.end());
                    if (exact)
                        run.Y.insert(run.Y.end(), layer.Y.begin(), layer.Y.end());
                    Json entry = {{"layer", layer.Layer},
                                  {"t", t},
                                  {"iterations", iterations[static_cast<std::size_t>(layer.Layer)]}};
                    if (exact) {
                        const analysis::LayerError e = analysis::ProblemLayerError(problem, s, layer);
                        entry["max_error"] = e.Max;
                        entry["l1_error"] = e.L1;
                        entry["l2_error"] = e.L2;
                    }
                    if (layer.Layer > 0)
                        json += ",\n";
                    json += analysis::JsonText(entry);
                } catch (const rtl::EMathError&) {
                    textFault = std::current_exception();
                }
            },
            {},
            [&iterations](std::int32_t layer, std::int32_t iteration) {
                iterations[static_cast<std::size_t>(layer)] = iteration;
            });
        if (textFault)
            std::rethrow_exception(textFault);
        json += "\n]}\n";
        run.X = s.XNodes;
        kept = std::move(run);
        return Return({{"ok", true},
                       {"json", json},
                       {"warnings", c.Warnings},
                       {"exact", exact},
                       {"space_steps", grid.SpaceSteps},
                       {"time_steps", grid.TimeSteps}});
    });
}

// The layers a figure shows, as lumbra-cli's --times takes them: the one nearest each absolute
// time, round((t - t0) / (T - t0) M) within 0..M; without times, five evenly spread.
EMSCRIPTEN_KEEPALIVE const char* lumbra_problem_layers(const char* timesText) {
    const Json times = Json::parse(timesText);
    Json out = {{"x", kept.X}, {"layers", Json::array()}};
    if (kept.T.empty())
        return Return(out);
    const auto m = static_cast<std::int32_t>(kept.T.size()) - 1;
    std::vector<std::int32_t> layers;
    if (times.empty()) {
        for (int k = 0; k < 5; ++k) {
            const auto n = static_cast<std::int32_t>(std::lround(static_cast<double>(m) * k / 4));
            if (layers.empty() || n > layers.back())
                layers.push_back(n);
        }
    } else {
        const double t0 = kept.T.front(), t1 = kept.T.back();
        for (const auto& t : times)
            layers.push_back(std::clamp(static_cast<std::int32_t>(std::lround((t.get<double>() - t0) / (t1 - t0) * m)), 0, m));
        std::sort(layers.begin(), layers.end());
        layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
    }
    const std::size_t nodes = kept.X.size();
    for (const std::int32_t n : layers) {
        const auto at = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(n) * nodes);
        Json layer = {{"layer", n},
                      {"t", kept.T[static_cast<std::size_t>(n)]},
                      {"u", std::vector<double>(kept.U.begin() + at, kept.U.begin() + at + static_cast<std::ptrdiff_t>(nodes))}};
        if (!kept.Y.empty())
            layer["y"] = std::vector<double>(kept.Y.begin() + at, kept.Y.begin() + at + static_cast<std::ptrdiff_t>(nodes));
        out["layers"].push_back(std::move(layer));
    }
    return Return(out);
}

// layer,node,t,x,u[,exact], as lumbra-cli --format csv writes a problem's run.
EMSCRIPTEN_KEEPALIVE const char* lumbra_problem_csv() {
    answer.clear();
    if (kept.T.empty())
        return answer.c_str();
    const bool exact = !kept.Y.empty();
    answer = exact ? "layer,node,t,x,u,exact\n" : "layer,node,t,x,u\n";
    const std::size_t nodes = kept.X.size();
    std::vector<std::string> xs;
    for (const double x : kept.X)
        xs.push_back(rtl::ShortestText(x));
    for (std::size_t n = 0; n < kept.T.size(); ++n) {
        const std::string head = std::to_string(n) + ",";
        const std::string time = "," + rtl::ShortestText(kept.T[n]) + ",";
        for (std::size_t j = 0; j < nodes; ++j) {
            answer += head;
            answer += std::to_string(j);
            answer += time;
            answer += xs[j];
            answer += ',';
            AppendShortest(answer, kept.U[n * nodes + j]);
            if (exact) {
                answer += ',';
                AppendShortest(answer, kept.Y[n * nodes + j]);
            }
            answer += '\n';
        }
    }
    return answer.c_str();
}

// The study as lumbra-cli runs it: grids from the request's, the quarter points of the interval.
// Returns {"ok", "exact", "json": lumbra-cli --format study-json's text where it is the exercise's
// table (with an exact solution), "rows" (with one) or "points" and "norms" (without)}.
EMSCRIPTEN_KEEPALIVE const char* lumbra_problem_study(const char* requestText) {
    return Guarded([&] {
        const Json r = Json::parse(requestText);
        const solver::GridOptions grid = GridOf(r);
        const Compiled c = Compile(r);
        analysis::ProblemStudyOptions options{grid, r.value("refinements", 4), r.value("time_refinement", 4), {}};
        for (const double fraction : analysis::StudyPointFractions)
            options.Points.push_back(c.Problem.A + fraction * (c.Problem.B - c.Problem.A));
        const analysis::ProblemStudy study = analysis::RunProblemStudy(c.Problem, options);
        const auto optional = [](const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); };
        Json out = {{"ok", true}, {"exact", c.Problem.Exact.has_value()}, {"csv", nullptr}};
        if (c.Problem.Exact) {
            Json rows = Json::array();
            for (const analysis::StudyRow& row : study.Rows) {
                Json entry = {{"space_steps", row.SpaceSteps}, {"time_steps", row.TimeSteps}, {"h", row.H}, {"tau", row.Tau}};
                for (const analysis::StudyNorm& norm : analysis::StudyNorms) {
                    entry[std::string(norm.Name) + "_error"] = row.Error.*norm.Error;
                    entry[std::string(norm.Name) + "_order"] = optional(row.Order.*norm.Order);
                }
                rows.push_back(std::move(entry));
            }
            out["rows"] = std::move(rows);
            out["csv"] = web::StudyCsv(study.Rows);
        } else {
            Json estimates = analysis::EstimatesJson(study);
            out["points"] = std::move(estimates["points"]);
            out["norms"] = std::move(estimates["norms"]);
        }
        return Return(out);
    });
}

// A problem file's text (or a run's JSON) read as lumbra-cli --problem reads it: {"ok", "problem":
// every key of the problem it gives, defaults filled in} or the reader's message.
EMSCRIPTEN_KEEPALIVE const char* lumbra_problem_file(const char* fileText, const char* name) {
    return Guarded([&] {
        const std::string where = "--problem '" + std::string(name) + "'";
        nlohmann::json document;
        try {
            document = nlohmann::json::parse(fileText);
        } catch (const nlohmann::json::parse_error& e) {
            std::string what = e.what();
            if (const std::size_t tag = what.find("] "); tag != std::string::npos)
                what.erase(0, tag + 2);
            throw analysis::EProblemInput(where + " is not JSON: " + what);
        }
        return Return({{"ok", true}, {"problem", analysis::StatementJson(analysis::StatementOf(analysis::ProblemFromJson(document, where)))}});
    });
}

}  // extern "C"
