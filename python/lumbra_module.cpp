// lumbra._lumbra, the compiled half of the `lumbra` package: numpy arrays over the same solver
// library that the windows and lumbra-cli run, with no second copy of the scheme:
//
//   solve  arguments -> input step (StoreInputs, as the window converts its field)
//          -> the layer stream -> each kept layer (every one, or those keep= chose) into its row
//          of u and y, its errors beside
//   study  arguments -> analysis::RunStudy, the grids of --format study -> one array per column
//   trace  arguments -> the layer stream's iterations -> four columns
//
// The arrays are allocated before the run (numpy owns them) and the stream writes each layer into
// its row, so a layer is copied once, from the stream's two working layers. The GIL is released
// while the solver runs and taken again after every layer only to run Python's signal handlers
// (so that Ctrl-C ends a long run with KeyboardInterrupt) and solve's progress callback. A failure raises lumbra.ComputeError with
// the window's message; its `partial` holds what was finished before the fault.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/choices.h"
#include "analysis/chosen_layers.h"
#include "analysis/layer_error.h"
#include "analysis/problem.h"
#include "analysis/run_description.h"
#include "analysis/run_parameters.h"
#include "analysis/study.h"
#include "figures/chart_module.h"
#include "figures/layer_figure.h"
#include "platform/rtl/checked_math.h"
#include "platform/rtl/decimal_separator.h"
#include "platform/rtl/display_message.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/text_to_float.h"
#include "solver/compute_command.h"
#include "solver/layer_stream.h"
#include "solver/problem.h"
#include "solver/solver.h"

namespace py = pybind11;

namespace {

// A failure of the computation, the window's message and what was finished before it: raised
// with the GIL held, and turned into lumbra.ComputeError by the module's exception translator.
struct ComputeFailure {
    std::string Message;
    py::object Partial;
};

// lumbra.ComputeError, made when the module is imported. Never destroyed: no destructor may touch
// a Python object once the interpreter has ended.
py::exception<ComputeFailure>* computeError = nullptr;

// Raised between layers when a signal handler (KeyboardInterrupt for Ctrl-C) or the progress
// callback has raised a Python exception; the exception itself waits in the interpreter until the
// GIL is held again, so that no Python object is touched without it.
struct Interrupted {};

// Between two layers, with the GIL released: takes it only to run the signal handlers.
void CheckSignals() {
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0)
        throw Interrupted{};
}

// Between two layers, with the GIL released: the signal handlers, then progress(layer, layers)
// unless progress is None. Whatever progress raises ends the run and reaches the caller as it is.
void ReportProgress(const py::object& progress, std::int32_t layer, std::int32_t layers) {
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0)
        throw Interrupted{};
    if (progress.is_none())
        return;
    try {
        progress(layer, layers);
    } catch (py::error_already_set& raised) {
        raised.restore();
        throw Interrupted{};
    }
}

// Runs compute with the GIL released; a signal's exception is raised once the GIL is back.
template <class Compute>
void RunReleased(Compute&& compute) {
    try {
        py::gil_scoped_release release;
        compute();
    } catch (const Interrupted&) {
        throw py::error_already_set();
    }
}

[[noreturn]] void RaiseComputeError(const std::string& message, py::object partial) {
    throw ComputeFailure{message, std::move(partial)};
}

// The Python exception of a ComputeFailure: lumbra.ComputeError(message) with its partial.
void SetComputeError(const ComputeFailure& failure) {
    // The message quotes the user's text, which came from a str and so is UTF-8; "replace" keeps
    // even a stray byte from turning the failure into a different one.
    const std::string& message = failure.Message;
    py::object text = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
    py::object error = py::handle(computeError->ptr())(text);
    error.attr("partial") = failure.Partial;
    PyErr_SetObject(computeError->ptr(), error.ptr());
}

// ---- The arguments -----------------------------------------------------------------------------------
// Checked as lumbra-cli checks its options, with the same bounds; a bad one is a ValueError before
// anything is computed. Each argument arrives as a Python object and its type is checked here, so
// that a wrong type is one TypeError naming the argument (pybind11's own conversion error names
// none), and an integer of any size meets the bounds as Python compares it: 10**20 fails as 2**31
// does. A bool is no number here, though Python counts it as an int: solve(True) is a slip, not
// sigma 1.

std::string TypeName(const py::handle& value) { return Py_TYPE(value.ptr())->tp_name; }

bool IsBool(const py::handle& value) {
    return py::isinstance<py::bool_>(value) ||
           py::isinstance(value, py::module_::import("numpy").attr("bool_"));
}

// A number that is neither a bool nor a text, as a double; a value beyond the double range is
// infinite, which the bounds then refuse.
double NumberArgument(const char* name, const char* what, const py::handle& value) {
    if (IsBool(value) || py::isinstance<py::str>(value) || !PyNumber_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be " + what + ", not " + TypeName(value));
    const double v = PyFloat_AsDouble(value.ptr());
    if (v == -1.0 && PyErr_Occurred()) {
        if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
            PyErr_Clear();
            return PyObject_RichCompareBool(value.ptr(), py::int_(0).ptr(), Py_LT) == 1 ? -HUGE_VAL : HUGE_VAL;
        }
        PyErr_Clear();
        throw py::type_error(std::string(name) + " must be " + what + ", not " + TypeName(value));
    }
    return v;
}

std::string TextArgument(const char* name, const py::handle& value) {
    if (!py::isinstance<py::str>(value))
        throw py::type_error(std::string(name) + " must be a text, not " + TypeName(value));
    return value.cast<std::string>();
}

struct Request {
    // SigmaText (the text converted: a number's shortest text, which converts back to it exactly),
    // DecimalSeparator (the one the text is converted with), Grid, Refinements, TimeRefinement.
    analysis::RunParameters Run;
    py::object SigmaText;         // the text as given, or None for a number
    py::object DecimalSeparator;  // as given, or None for the locale's
};

// An integer (a Python int, or anything with __index__ but a bool) from 1 to high.
std::int32_t CheckedSteps(const char* name, const py::handle& value, long long high) {
    if (IsBool(value) || !PyIndex_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be an integer, not " + TypeName(value));
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index)
        throw py::error_already_set();
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow != 0 || v < 1 || v > high)
        throw py::value_error(std::string(name) + " must be at least 1 and at most " + std::to_string(high) + ", not " +
                              std::string(py::str(index)));
    return static_cast<std::int32_t>(v);
}

Request ReadRequest(const py::object& sigma, const py::object& spaceSteps, const py::object& timeSteps,
                    const py::object& epsValue, const py::object& conductivityValue, const py::object& solverValue,
                    const py::object& separatorValue) {
    Request r;
    if (!separatorValue.is_none()) {
        const std::string decimalSeparator = TextArgument("decimal_separator", separatorValue);
        if (decimalSeparator.size() != 1)
            throw py::value_error("decimal_separator must be one ASCII character, not '" + decimalSeparator + "'");
        if (!rtl::IsDecimalSeparatorChoice(decimalSeparator[0]))
            throw py::value_error("decimal_separator must be a character that cannot be part of a number (not a "
                                  "digit, a sign, a letter or a blank), not '" +
                                  decimalSeparator + "'");
        r.Run.DecimalSeparator = decimalSeparator[0];
        r.DecimalSeparator = separatorValue;
    } else {
        r.Run.DecimalSeparator = rtl::LocaleDecimalSeparator();
        r.DecimalSeparator = py::none();
    }
    if (py::isinstance<py::str>(sigma)) {
        r.Run.SigmaText = sigma.cast<std::string>();
        r.SigmaText = sigma;
    } else {
        const double value = NumberArgument("sigma", "a number or a text", sigma);
        if (std::isinf(value))
            throw py::value_error("sigma must be finite, not " + std::string(py::str(py::float_(value))));
        // NaN is converted as lumbra-cli converts --sigma nan: the window's field refuses the
        // text, and the run fails with its message, as it does for sigma 0.
        r.Run.SigmaText = std::isnan(value) ? "nan" : analysis::ShortestText(value);
        r.Run.DecimalSeparator = '.';
        r.SigmaText = py::none();
    }
    r.Run.Grid.SpaceSteps = CheckedSteps("space_steps", spaceSteps, analysis::MaxSteps);
    r.Run.Grid.TimeSteps = CheckedSteps("time_steps", timeSteps, analysis::MaxSteps);
    const double eps = NumberArgument("eps", "a number", epsValue);
    if (!(std::isfinite(eps) && eps > 0.0))
        throw py::value_error("eps must be a finite number above 0, not " + std::string(py::str(py::float_(eps))));
    r.Run.Grid.Eps = eps;
    const std::string conductivity = TextArgument("conductivity", conductivityValue);
    const auto form = analysis::ParseConductivity(conductivity);
    if (!form)
        throw py::value_error("conductivity must be " + analysis::QuotedNames(analysis::ConductivityForms, "'") +
                              ", not '" + conductivity + "'");
    r.Run.Grid.Conductivity = *form;
    const std::string solverName = TextArgument("solver", solverValue);
    const auto layerSolver = analysis::ParseSolver(solverName);
    if (!layerSolver)
        throw py::value_error("solver must be " + analysis::QuotedNames(analysis::LayerSolvers, "'") + ", not '" +
                              solverName + "'");
    r.Run.Grid.Solver = *layerSolver;
    return r;
}

// sigma is None when its text did not convert.
py::dict Parameters(const Request& r, const std::optional<double>& sigma) {
    py::dict p;
    p["sigma_text"] = r.SigmaText;
    p["sigma"] = sigma ? py::object(py::float_(*sigma)) : py::object(py::none());
    p["decimal_separator"] = r.DecimalSeparator;
    p["conductivity"] = std::string(analysis::ConductivityName(r.Run.Grid.Conductivity));
    p["solver"] = std::string(analysis::SolverName(r.Run.Grid));
    p["space_steps"] = r.Run.Grid.SpaceSteps;
    p["time_steps"] = r.Run.Grid.TimeSteps;
    p["eps"] = r.Run.Grid.Eps;
    return p;
}

// ---- solve -------------------------------------------------------------------------------------------

// One run's arrays. Row k of U and Y and entry k of every per-layer array belong to layer Layers[k]:
// every layer, k = n, or the layers that keep chose.
struct Result {
    py::array X;           // N + 1: the nodes' coordinates
    py::array Layers;      // per layer: its number n, 0..M
    py::array T;           // per layer: the absolute time, 1 + the layer's time
    py::array U;           // layers x (N + 1): the numerical solution
    py::array Y;           // layers x (N + 1): the self-similar reference
    py::array Iterations;  // per layer: the solver's iterations, 0 for layer 0
    py::array MaxError;    // per layer, as lumbra-cli --format errors
    py::array L1Error;
    py::array L2Error;
    py::dict Parameters;

    // The first k layers of this result, as views of its arrays (no copy); no nodes without a layer.
    Result Head(py::ssize_t k) const {
        const auto first = [k](const py::array& a) { return py::array(a[py::slice(0, k, 1)]); };
        return {k > 0 ? X : py::array(X[py::slice(0, 0, 1)]),
                first(Layers),
                first(T),
                first(U),
                first(Y),
                first(Iterations),
                first(MaxError),
                first(L1Error),
                first(L2Error),
                Parameters};
    }
};

// A Result's arrays at their full size before the run (numpy owns them, the run fills them), with
// every layer's iteration count 0 until the run says otherwise; the layer numbers are the caller's.
struct ResultArrays {
    py::array_t<double> X, T, U, Y;
    py::array_t<std::int32_t> Layers, Iterations;
    py::array_t<double> Max, L1, L2;

    ResultArrays(py::ssize_t nodes, py::ssize_t layers)
        : X(nodes), T(layers), U({layers, nodes}), Y({layers, nodes}), Layers(layers), Iterations(layers), Max(layers),
          L1(layers), L2(layers) {
        std::fill(Iterations.mutable_data(), Iterations.mutable_data() + layers, 0);
    }

    // Where the run writes: x, t, u, y, the iterations and the three errors (max, L1, L2).
    struct Pointers {
        double* X;
        double* T;
        double* U;
        double* Y;
        std::int32_t* Iterations;
        std::array<double*, 3> Errors;
    };
    Pointers Data() {
        return {X.mutable_data(), T.mutable_data(), U.mutable_data(), Y.mutable_data(), Iterations.mutable_data(),
                {Max.mutable_data(), L1.mutable_data(), L2.mutable_data()}};
    }

    Result ToResult(py::dict parameters) const {
        return {X, Layers, T, U, Y, Iterations, Max, L1, L2, std::move(parameters)};
    }
};

// The layers that keep (None, or absolute times from 1 to 2) chooses on a grid of timeSteps steps:
// each time's nearest layer, as lumbra-cli's --times picks them; None keeps every layer.
std::vector<std::int32_t> KeptLayers(const py::object& keep, std::int32_t timeSteps) {
    if (keep.is_none()) {
        std::vector<std::int32_t> every(static_cast<std::size_t>(timeSteps) + 1);
        for (std::size_t n = 0; n < every.size(); ++n)
            every[n] = static_cast<std::int32_t>(n);
        return every;
    }
    if (py::isinstance<py::str>(keep) || !py::hasattr(keep, "__iter__"))
        throw py::type_error("keep must be a sequence of times, not " + TypeName(keep));
    std::vector<double> times;
    for (const py::handle item : keep) {
        const double t = NumberArgument("keep", "a sequence of times (numbers)", item);
        if (!(t >= solver::StartTime && t <= solver::StartTime + 1.0))
            throw py::value_error("keep must hold times from 1 to 2, not " + std::string(py::str(item)));
        times.push_back(t);
    }
    if (times.empty())
        throw py::value_error("keep must hold at least one time");
    return analysis::NearestLayers(times, timeSteps, 0);
}

Result Solve(const py::object& sigma, const py::object& spaceSteps, const py::object& timeSteps,
             const py::object& eps, const py::object& conductivity, const py::object& solverName,
             const py::object& keep, const py::object& progress, const py::object& decimalSeparator) {
    const Request r = ReadRequest(sigma, spaceSteps, timeSteps, eps, conductivity, solverName, decimalSeparator);
    const std::vector<std::int32_t> kept = KeptLayers(keep, r.Run.Grid.TimeSteps);
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw py::type_error("progress must be callable, not " + TypeName(progress));
    const auto nodes = static_cast<py::ssize_t>(r.Run.Grid.SpaceSteps) + 1;
    const auto layers = static_cast<py::ssize_t>(kept.size());
    ResultArrays arrays(nodes, layers);
    auto [x, t, u, y, iterations, errors] = arrays.Data();
    std::copy(kept.begin(), kept.end(), arrays.Layers.mutable_data());
    Result result = arrays.ToResult({});

    solver::SolverState s;
    // The layers arrive in order, so the next kept one is all the stream needs to know: its row
    // is next, and rows 0..next-1 are in the arrays.
    py::ssize_t next = 0;
    std::optional<py::ssize_t> errorFaultRow;  // the first kept layer whose error sum overflowed
    std::exception_ptr errorFault;
    std::string failure;
    std::optional<double> sigmaValue;
    const std::int32_t timeStepCount = r.Run.Grid.TimeSteps;
    RunReleased([&] {
        try {
            solver::StoreInputs(s, r.Run.SigmaText, r.Run.AuxText, r.Run.DecimalSeparator);
            sigmaValue = s.Sigma;
            solver::StreamComputation(
                s, r.Run.Grid,
                [&](const solver::FinishedLayer& layer) {
                    const std::int32_t n = layer.Layer;
                    if (n == 0)
                        std::copy(s.XNodes.begin(), s.XNodes.end(), x);
                    if (next < layers && kept[static_cast<std::size_t>(next)] == n) {
                        const py::ssize_t k = next;
                        t[k] = rtl::CheckedAdd(solver::StartTime, s.TLayers[static_cast<std::size_t>(n)]);
                        std::memcpy(u + k * nodes, layer.U.data(), layer.U.size_bytes());
                        std::memcpy(y + k * nodes, layer.Y.data(), layer.Y.size_bytes());
                        // As lumbra-cli holds it back: the computation's own fault comes first.
                        if (!errorFault) {
                            try {
                                const analysis::LayerError e = analysis::ComputeLayerError(s, layer);
                                errors[0][k] = e.Max;
                                errors[1][k] = e.L1;
                                errors[2][k] = e.L2;
                            } catch (const rtl::EMathError&) {
                                errorFault = std::current_exception();
                                errorFaultRow = k;
                            }
                        }
                        next = k + 1;
                    }
                    ReportProgress(progress, n, timeStepCount);
                },
                {},
                [&](std::int32_t layer, std::int32_t iteration) {
                    // Reported while the layer runs, so before its row is passed.
                    if (next < layers && kept[static_cast<std::size_t>(next)] == layer)
                        iterations[next] = iteration;
                });
            if (errorFault)
                std::rethrow_exception(errorFault);
        } catch (const rtl::Exception& e) {
            failure = rtl::MessageForDisplay(e.Message());
        }
    });
    result.Parameters = Parameters(r, sigmaValue);
    if (!failure.empty()) {
        // The window keeps the layers finished before a fault; a layer whose errors overflowed
        // has no errors to show, so the partial result ends before it.
        RaiseComputeError(failure, py::cast(result.Head(std::min(next, errorFaultRow.value_or(next)))));
    }
    return result;
}

// ---- trace -------------------------------------------------------------------------------------------

// A vector handed to numpy without a copy: the array owns it through a capsule.
template <class T>
py::array_t<T> OwningArray(std::vector<T>&& values) {
    auto* owned = new std::vector<T>(std::move(values));
    py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(static_cast<py::ssize_t>(owned->size()), owned->data(), owner);
}

// The four columns of trace(): every iteration that run(observer) reports to observer, with the
// GIL released; a failure raises ComputeError with the window's message and the columns so far.
template <class Run>
py::dict TraceColumns(Run&& run) {
    std::vector<std::int32_t> layers, iterations;
    std::vector<double> changes, residuals;
    std::string failure;
    RunReleased([&] {
        try {
            run([&](std::int32_t layer, std::int32_t iteration, double maxChange, double residual) {
                layers.push_back(layer);
                iterations.push_back(iteration);
                changes.push_back(maxChange);
                residuals.push_back(residual);
            });
        } catch (const rtl::Exception& e) {
            failure = rtl::MessageForDisplay(e.Message());
        }
    });
    py::dict trace;
    trace["layer"] = OwningArray(std::move(layers));
    trace["iteration"] = OwningArray(std::move(iterations));
    trace["max_change"] = OwningArray(std::move(changes));
    trace["residual"] = OwningArray(std::move(residuals));
    if (!failure.empty())
        RaiseComputeError(failure, trace);
    return trace;
}

py::dict Trace(const py::object& sigma, const py::object& spaceSteps, const py::object& timeSteps,
               const py::object& eps, const py::object& conductivity, const py::object& solverName,
               const py::object& decimalSeparator) {
    const Request r = ReadRequest(sigma, spaceSteps, timeSteps, eps, conductivity, solverName, decimalSeparator);
    return TraceColumns([&](const solver::IterationObserver& observer) {
        solver::SolverState s;
        solver::StoreInputs(s, r.Run.SigmaText, r.Run.AuxText, r.Run.DecimalSeparator);
        solver::StreamComputation(s, r.Run.Grid, [](const solver::FinishedLayer&) { CheckSignals(); }, observer);
    });
}

// ---- study -------------------------------------------------------------------------------------------

py::dict Study(const py::object& sigma, const py::object& spaceSteps, const py::object& timeSteps,
               const py::object& eps, const py::object& conductivity, const py::object& solverName,
               const py::object& refinements, const py::object& timeRefinement, const py::object& decimalSeparator) {
    Request r = ReadRequest(sigma, spaceSteps, timeSteps, eps, conductivity, solverName, decimalSeparator);
    r.Run.Refinements = CheckedSteps("refinements", refinements, analysis::MaxRefinements);
    r.Run.TimeRefinement = CheckedSteps("time_refinement", timeRefinement, analysis::MaxSteps);
    if (const auto problem = analysis::CheckStudyGrids(r.Run))
        throw py::value_error(*problem);
    std::vector<analysis::StudyRow> rows;
    std::string failure;
    RunReleased([&] {
        try {
            rows = analysis::RunStudy(r.Run, analysis::ConvertInputs(r.Run), {{}, {}, CheckSignals});
        } catch (const rtl::Exception& e) {
            failure = rtl::MessageForDisplay(e.Message());
        }
    });
    if (!failure.empty())
        RaiseComputeError(failure, py::none());

    const auto count = static_cast<py::ssize_t>(rows.size());
    py::dict columns;
    py::array_t<std::int32_t> spaceColumn(count), timeColumn(count);
    py::array_t<double> h(count), tau(count);
    for (py::ssize_t k = 0; k < count; ++k) {
        spaceColumn.mutable_at(k) = rows[static_cast<std::size_t>(k)].SpaceSteps;
        timeColumn.mutable_at(k) = rows[static_cast<std::size_t>(k)].TimeSteps;
        h.mutable_at(k) = rows[static_cast<std::size_t>(k)].H;
        tau.mutable_at(k) = rows[static_cast<std::size_t>(k)].Tau;
    }
    columns["space_steps"] = spaceColumn;
    columns["time_steps"] = timeColumn;
    columns["h"] = h;
    columns["tau"] = tau;
    for (const analysis::StudyNorm& norm : analysis::StudyNorms) {
        py::array_t<double> error(count), order(count);
        for (py::ssize_t k = 0; k < count; ++k) {
            const analysis::StudyRow& row = rows[static_cast<std::size_t>(k)];
            error.mutable_at(k) = row.Error.*norm.Error;
            order.mutable_at(k) = (row.Order.*norm.Order).value_or(std::nan(""));
        }
        columns[py::str(std::string(norm.Name) + "_error")] = error;
        columns[py::str(std::string(norm.Name) + "_order")] = order;
    }
    return columns;
}

// Defines a function of the module that runs the computation: its keyword arguments are the ones
// every such function takes, declared here once, with more (the study's) before decimal_separator.
// The defaults are the window's grid.
template <class Function, class... More>
void DefineRunFunction(py::module_& m, const char* name, Function&& function, const char* doc, More&&... more) {
    const solver::GridOptions grid;
    m.def(name, std::forward<Function>(function), doc, py::arg("sigma"), py::kw_only(),
          py::arg("space_steps") = grid.SpaceSteps, py::arg("time_steps") = grid.TimeSteps, py::arg("eps") = grid.Eps,
          py::arg("conductivity") = std::string(analysis::ConductivityName(grid.Conductivity)),
          py::arg("solver") = std::string(analysis::SolverName(grid)), std::forward<More>(more)...,
          py::arg("decimal_separator") = py::none());
}

// ---- The user's own problem --------------------------------------------------------------------------
// lumbra.Problem (lumbra/__init__.py) hands its keys over as a dict, the problem file's keys:
// {"k", "source", "initial", "left": (kind, texts...), "right", "interval": (a, b), "start_time",
// "end_time", "exact", "parameters", "interface"}. The functions below compile it with the core
// (an expression that does not parse, or inconsistent input, is a ValueError with the engine's
// message) and run it as solve, study and trace run the exercise.

analysis::BoundaryStatement BoundaryOfTuple(const py::handle& value, const char* end) {
    const auto items = value.cast<std::vector<std::string>>();
    if (items.empty())
        throw py::value_error(std::string(end) + " must be (kind, texts...), kind one of " +
                              analysis::QuotedNames(analysis::BoundaryKinds, "'"));
    return {items[0], std::vector<std::string>(items.begin() + 1, items.end())};
}

struct CompiledStatement {
    analysis::ProblemStatement Statement;
    solver::Problem Problem;
};

CompiledStatement CompileStatement(const py::dict& keys) {
    CompiledStatement c;
    analysis::ProblemStatement& statement = c.Statement;
    statement.K = keys["k"].cast<std::string>();
    statement.Source = keys["source"].cast<std::string>();
    if (!keys["initial"].is_none())
        statement.Initial = keys["initial"].cast<std::string>();
    statement.Left = BoundaryOfTuple(keys["left"], "left");
    statement.Right = BoundaryOfTuple(keys["right"], "right");
    const auto interval = keys["interval"].cast<std::pair<double, double>>();
    statement.A = interval.first;
    statement.B = interval.second;
    statement.StartTime = keys["start_time"].cast<double>();
    statement.EndTime = keys["end_time"].cast<double>();
    if (!keys["exact"].is_none())
        statement.Exact = keys["exact"].cast<std::string>();
    for (const auto& [name, value] : keys["parameters"].cast<py::dict>())
        statement.Parameters[name.cast<std::string>()] = value.cast<double>();
    const auto mean = analysis::ParseInterfaceMean(keys["interface"].cast<std::string>());
    if (!mean)
        throw py::value_error("interface must be " + analysis::QuotedNames(analysis::InterfaceMeans, "'") + ", not '" +
                              keys["interface"].cast<std::string>() + "'");
    statement.Mean = *mean;
    std::vector<std::string> warnings;
    try {
        c.Problem = analysis::CompileProblem(statement, warnings);
    } catch (const rtl::Exception& e) {
        // expression::ExpressionError and analysis::EProblemInput: the input, not the computation.
        throw py::value_error(e.Message());
    }
    for (const std::string& warning : warnings)
        PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1);
    return c;
}

solver::GridOptions ProblemGrid(const py::object& spaceSteps, const py::object& timeSteps, double eps, const std::string& solverName) {
    solver::GridOptions grid;
    grid.SpaceSteps = CheckedSteps("space_steps", spaceSteps, analysis::MaxSteps);
    grid.TimeSteps = CheckedSteps("time_steps", timeSteps, analysis::MaxSteps);
    if (!(std::isfinite(eps) && eps > 0.0))
        throw py::value_error("eps must be a finite number above 0, not " + std::string(py::str(py::float_(eps))));
    grid.Eps = eps;
    const auto layerSolver = analysis::ParseSolver(solverName);
    if (!layerSolver)
        throw py::value_error("solver must be " + analysis::QuotedNames(analysis::LayerSolvers, "'") + ", not '" +
                              solverName + "'");
    grid.Solver = *layerSolver;
    return grid;
}

py::dict ProblemParameters(const solver::GridOptions& grid) {
    py::dict p;
    p["sigma"] = py::none();
    p["solver"] = std::string(analysis::SolverName(grid));
    p["space_steps"] = grid.SpaceSteps;
    p["time_steps"] = grid.TimeSteps;
    p["eps"] = grid.Eps;
    return p;
}

// A Result as solve() gives one: y the exact solution where the problem has one, else NaN, and so
// the errors.
Result SolveProblem(const py::dict& keys, const py::object& spaceSteps, const py::object& timeSteps, double eps,
                    const std::string& solverName) {
    const CompiledStatement c = CompileStatement(keys);
    const solver::GridOptions grid = ProblemGrid(spaceSteps, timeSteps, eps, solverName);
    const auto nodes = static_cast<py::ssize_t>(grid.SpaceSteps) + 1;
    const auto layers = static_cast<py::ssize_t>(grid.TimeSteps) + 1;
    ResultArrays arrays(nodes, layers);
    auto [x, t, u, y, iterations, errors] = arrays.Data();
    std::fill(y, y + layers * nodes, std::nan(""));
    for (double* e : errors)
        std::fill(e, e + layers, std::nan(""));
    std::iota(arrays.Layers.mutable_data(), arrays.Layers.mutable_data() + layers, 0);
    Result result = arrays.ToResult(ProblemParameters(grid));
    result.Parameters["problem"] = keys;

    solver::SolverState s;
    py::ssize_t finished = 0;
    std::string failure;
    RunReleased([&] {
        try {
            solver::StreamProblem(
                c.Problem, s, grid,
                [&](const solver::FinishedLayer& layer) {
                    const auto n = static_cast<py::ssize_t>(layer.Layer);
                    if (n == 0)
                        std::copy(s.XNodes.begin(), s.XNodes.end(), x);
                    t[n] = rtl::CheckedAdd(c.Problem.StartTime, s.TLayers[static_cast<std::size_t>(n)]);
                    std::memcpy(u + n * nodes, layer.U.data(), layer.U.size_bytes());
                    if (!layer.Y.empty()) {
                        std::memcpy(y + n * nodes, layer.Y.data(), layer.Y.size_bytes());
                        const analysis::LayerError e = analysis::ProblemLayerError(c.Problem, s, layer);
                        errors[0][n] = e.Max;
                        errors[1][n] = e.L1;
                        errors[2][n] = e.L2;
                    }
                    finished = n + 1;
                    CheckSignals();
                },
                {}, [iterations](std::int32_t layer, std::int32_t iteration) { iterations[layer] = iteration; });
        } catch (const rtl::Exception& e) {
            failure = rtl::MessageForDisplay(e.Message());
        }
    });
    if (!failure.empty())
        RaiseComputeError(failure, py::cast(result.Head(finished)));
    return result;
}

py::dict TraceProblem(const py::dict& keys, const py::object& spaceSteps, const py::object& timeSteps, double eps,
                      const std::string& solverName) {
    const CompiledStatement c = CompileStatement(keys);
    const solver::GridOptions grid = ProblemGrid(spaceSteps, timeSteps, eps, solverName);
    return TraceColumns([&](const solver::IterationObserver& observer) {
        solver::SolverState s;
        solver::StreamProblem(c.Problem, s, grid, [](const solver::FinishedLayer&) { CheckSignals(); }, observer);
    });
}

// With an exact solution the columns of study(); without one, the three-grid estimates at points
// (point_x, point_coarse, point_medium, point_fine, point_order, point_extrapolated, point_gci,
// point_oscillating) and per norm the differences between successive grids with their orders.
py::dict StudyProblem(const py::dict& keys, const py::object& spaceSteps, const py::object& timeSteps, double eps,
                      const std::string& solverName, const py::object& refinements, const py::object& timeRefinement,
                      const std::vector<double>& points) {
    const CompiledStatement c = CompileStatement(keys);
    analysis::ProblemStudyOptions options;
    options.Grid = ProblemGrid(spaceSteps, timeSteps, eps, solverName);
    options.Refinements = CheckedSteps("refinements", refinements, analysis::MaxRefinements);
    options.TimeRefinement = CheckedSteps("time_refinement", timeRefinement, analysis::MaxSteps);
    options.Points = points;
    analysis::ProblemStudy study;
    std::string failure;
    RunReleased([&] {
        try {
            study = analysis::RunProblemStudy(c.Problem, options);
        } catch (const analysis::EProblemInput& e) {
            failure = "\x01" + e.Message();  // raised as a ValueError below, with the GIL
        } catch (const rtl::Exception& e) {
            failure = rtl::MessageForDisplay(e.Message());
        }
    });
    if (!failure.empty() && failure[0] == '\x01')
        throw py::value_error(failure.substr(1));
    if (!failure.empty())
        RaiseComputeError(failure, py::none());
    const auto column = [](std::size_t count, auto value) {
        py::array_t<double> a(static_cast<py::ssize_t>(count));
        for (std::size_t k = 0; k < count; ++k)
            a.mutable_at(static_cast<py::ssize_t>(k)) = value(k);
        return a;
    };
    const auto orNan = [](const std::optional<double>& v) { return v.value_or(std::nan("")); };
    py::dict columns;
    const std::size_t grids = study.Grids.size();
    columns["space_steps"] = column(grids, [&](std::size_t k) { return double(study.Grids[k].SpaceSteps); });
    columns["time_steps"] = column(grids, [&](std::size_t k) { return double(study.Grids[k].TimeSteps); });
    columns["h"] = column(grids, [&](std::size_t k) { return study.Grids[k].H; });
    columns["tau"] = column(grids, [&](std::size_t k) { return study.Grids[k].Tau; });
    if (!study.Rows.empty()) {
        for (const analysis::StudyNorm& norm : analysis::StudyNorms) {
            columns[py::str(std::string(norm.Name) + "_error")] =
                column(grids, [&](std::size_t k) { return study.Rows[k].Error.*norm.Error; });
            columns[py::str(std::string(norm.Name) + "_order")] =
                column(grids, [&](std::size_t k) { return orNan(study.Rows[k].Order.*norm.Order); });
        }
    }
    const auto& pts = study.Verification.Points;
    columns["point_x"] = column(pts.size(), [&](std::size_t k) { return pts[k].X; });
    columns["point_coarse"] = column(pts.size(), [&](std::size_t k) { return pts[k].Estimate.Coarse; });
    columns["point_medium"] = column(pts.size(), [&](std::size_t k) { return pts[k].Estimate.Medium; });
    columns["point_fine"] = column(pts.size(), [&](std::size_t k) { return pts[k].Estimate.Fine; });
    columns["point_order"] = column(pts.size(), [&](std::size_t k) { return orNan(pts[k].Estimate.Order); });
    columns["point_extrapolated"] =
        column(pts.size(), [&](std::size_t k) { return orNan(pts[k].Estimate.Extrapolated); });
    columns["point_gci"] = column(pts.size(), [&](std::size_t k) { return orNan(pts[k].Estimate.Gci); });
    py::array_t<bool> oscillating(static_cast<py::ssize_t>(pts.size()));
    for (std::size_t k = 0; k < pts.size(); ++k)
        oscillating.mutable_at(static_cast<py::ssize_t>(k)) = pts[k].Estimate.Oscillating;
    columns["point_oscillating"] = oscillating;
    for (const analysis::NormVerification& n : study.Verification.Norms) {
        columns[py::str(n.Name + "_difference")] =
            column(n.Differences.size(), [&](std::size_t k) { return n.Differences[k]; });
        columns[py::str(n.Name + "_difference_order")] =
            column(n.Orders.size(), [&](std::size_t k) { return orNan(n.Orders[k]); });
    }
    return columns;
}

// ---- plot --------------------------------------------------------------------------------------------
// The figures of lumbra-cli's --plot, drawn from a Result by the same builder (figures/) and the same
// chart module (lumbra-cli-chart.so, loaded at the first plot), so that this module itself never
// links Qt and imports where no display or GUI build exists.

#ifdef LUMBRA_PYTHON_CHART_MODULE_BUILT
// The folder of this module's own file, with a trailing '/'; empty if the system does not say.
std::string ModuleFolder() {
    static const char anchor = 0;
    Dl_info info{};
    if (::dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr)
        return {};
    const std::string file(info.dli_fname);
    return file.substr(0, file.rfind('/') + 1);
}
#endif

// The chart module's figure entry; raises RuntimeError when it cannot be had.
LumbraWriteFigureEntry ChartEntry() {
#ifndef LUMBRA_PYTHON_CHART_MODULE_BUILT
    throw std::runtime_error("plot() needs the chart module " + std::string(figures::ChartModuleName) +
                             ", and this lumbra was built without it (a build without the GUI)");
#else
    const std::string folder = ModuleFolder();
    try {
        // Where the build tree puts it, and where the lumbra package installs it.
        return reinterpret_cast<LumbraWriteFigureEntry>(figures::LoadChartEntry(
            {folder + LUMBRA_PYTHON_CHART_MODULE_BUILT, folder + LUMBRA_PYTHON_CHART_MODULE_INSTALLED},
            LUMBRA_WRITE_FIGURE_ENTRY));
    } catch (const figures::EFigureError& e) {
        throw std::runtime_error("plot() needs the chart module, which lumbra-cli's package installs. " + e.Message());
    }
#endif
}

// OSError(message): the file could not be written.
[[noreturn]] void RaiseOsError(const std::string& message) {
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw py::error_already_set();
}

// The file's format from its name's end, in either case, as lumbra-cli's --plot takes it.
int FormatOfPath(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    std::string extension = dot == std::string::npos || (slash != std::string::npos && slash > dot) ? "" : path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "png")
        return LumbraFigurePng;
    if (extension == "svg")
        return LumbraFigureSvg;
    if (extension == "pdf")
        return LumbraFigurePdf;
    throw py::value_error("path must end in .png, .svg or .pdf, not '" + path + "'");
}

// A Result's column as doubles, whatever numpy holds.
py::array_t<double, py::array::c_style | py::array::forcecast> Doubles(const py::array& a) {
    return py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(a);
}

figures::Figure SolutionFigureOf(const Result& r, const std::string& title, std::int32_t spaceSteps,
                                 std::int32_t timeSteps, int columns, char separator) {
    const auto x = Doubles(r.X), t = Doubles(r.T), u = Doubles(r.U), y = Doubles(r.Y);
    const auto layers = r.Layers.cast<std::vector<std::int32_t>>();
    // Every layer kept: the five that --plot shows without --times. A choice made by keep= (as
    // --times makes it): those layers.
    std::vector<std::int32_t> chosen = layers;
    if (layers.size() == static_cast<std::size_t>(timeSteps) + 1)
        chosen = figures::ChosenLayers({}, timeSteps, 0);
    const auto nodes = static_cast<std::size_t>(x.size());
    std::vector<figures::SolutionLayer> lines;
    for (const std::int32_t n : chosen) {
        const auto row = static_cast<std::size_t>(std::find(layers.begin(), layers.end(), n) - layers.begin());
        if (row == layers.size() || nodes == 0)
            continue;
        figures::LineEnvelope uLine(x.at(0), x.at(nodes - 1), columns), yLine(x.at(0), x.at(nodes - 1), columns);
        for (std::size_t j = 0; j < nodes; ++j) {
            uLine.Add(x.data()[j], u.data()[row * nodes + j]);
            yLine.Add(x.data()[j], y.data()[row * nodes + j]);
        }
        lines.push_back({t.data()[row], uLine.Points(), yLine.Points()});
    }
    return figures::SolutionFigure(title, lines, spaceSteps, separator);
}

figures::Figure ErrorsFigureOf(const Result& r, const std::string& title, std::int32_t timeSteps, int columns) {
    const auto t = Doubles(r.T);
    const py::array* columnsOfErrors[] = {&r.MaxError, &r.L1Error, &r.L2Error};
    std::array<figures::LinePoints, 3> lines;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto e = Doubles(*columnsOfErrors[k]);
        figures::LineEnvelope line(solver::StartTime, solver::StartTime + 1.0, columns);
        for (py::ssize_t n = 0; n < t.size(); ++n)
            line.Add(t.data()[n], e.data()[n]);
        lines[k] = line.Points();
    }
    return figures::ErrorsFigure(title, "error against the reference", lines, timeSteps);
}

void Plot(const py::object& resultValue, const py::object& pathValue, const py::object& kindValue, const py::object& widthValue,
          const py::object& heightValue, const py::object& scaleValue) {
    if (!py::isinstance<Result>(resultValue))
        throw py::type_error("result must be a lumbra.Result, not " + TypeName(resultValue));
    const Result& r = resultValue.cast<const Result&>();
    if (r.Parameters.contains("problem"))
        throw py::value_error("plot() draws the exercise's results; a lumbra.Problem's result has no figure here yet");
    if (!(py::isinstance<py::str>(pathValue) || py::hasattr(pathValue, "__fspath__")))
        throw py::type_error("path must be a text or a path, not " + TypeName(pathValue));
    const std::string path = TextArgument("path", py::module_::import("os").attr("fspath")(pathValue));
    const int format = FormatOfPath(path);
    const std::string kind = TextArgument("kind", kindValue);
    if (kind != "solution" && kind != "errors")
        throw py::value_error("kind must be 'solution' or 'errors', not '" + kind + "'");
    const std::int32_t width = CheckedSteps("width", widthValue, figures::MaxChartSide);
    const std::int32_t height = CheckedSteps("height", heightValue, figures::MaxChartSide);
    const double scale = NumberArgument("scale", "a number", scaleValue);
    const double pixelsWide = std::round(width * scale), pixelsHigh = std::round(height * scale);
    if (!(std::isfinite(scale) && scale > 0.0 && pixelsWide >= 1 && pixelsHigh >= 1 && pixelsWide <= figures::MaxChartSide &&
          pixelsHigh <= figures::MaxChartSide))
        throw py::value_error("scale must make each side of the picture from 1 to " + std::to_string(figures::MaxChartSide) +
                              " pixels, not " + std::string(py::str(scaleValue)));

    solver::GridOptions grid;
    grid.SpaceSteps = r.Parameters["space_steps"].cast<std::int32_t>();
    grid.TimeSteps = r.Parameters["time_steps"].cast<std::int32_t>();
    grid.Eps = r.Parameters["eps"].cast<double>();
    grid.Conductivity = *analysis::ParseConductivity(r.Parameters["conductivity"].cast<std::string>());
    grid.Solver = *analysis::ParseSolver(r.Parameters["solver"].cast<std::string>());
    const py::object sigmaText = r.Parameters["sigma_text"];
    const py::object separatorText = r.Parameters["decimal_separator"];
    // The title names sigma as it was given; the axes and times are written as lumbra-cli writes
    // them, with the run's decimal separator or the locale's.
    const std::string sigma = sigmaText.is_none() ? analysis::ShortestText(r.Parameters["sigma"].cast<double>())
                                                  : sigmaText.cast<std::string>();
    const char separator =
        separatorText.is_none() ? rtl::LocaleDecimalSeparator() : separatorText.cast<std::string>().at(0);
    const std::string title = figures::RunTitle(sigma, grid);
    const int columns = static_cast<int>(width * scale) + 1;
    const figures::Figure figure = kind == "errors" ? ErrorsFigureOf(r, title, grid.TimeSteps, columns)
                                                    : SolutionFigureOf(r, title, grid.SpaceSteps, grid.TimeSteps, columns, separator);

    const LumbraWriteFigureEntry entry = ChartEntry();
    const LumbraFigureFile file = {path.c_str(), format, width, height, scale};
    std::string failure;
    {
        py::gil_scoped_release release;
        try {
            figures::WriteFigure(entry, figure, file, separator);
        } catch (const figures::EFigureError& e) {
            failure = e.Message();
        }
    }
    if (!failure.empty())
        RaiseOsError(failure);
}

}  // namespace

PYBIND11_MODULE(_lumbra, m) {
    m.doc() = "The compiled half of the lumbra package; import lumbra instead.";
    m.attr("__version__") = std::string(analysis::ProgramVersion());

    // Registered as lumbra.ComputeError, the name under which the package exports it.
    computeError = new py::exception<ComputeFailure>(m, "ComputeError", PyExc_ArithmeticError);
    computeError->attr("__module__") = "lumbra";
    computeError->attr("__doc__") =
        "The computation failed. str(error) is the message the window's error box shows, and\n"
        "error.partial holds what was finished before the fault: for solve(), a Result with the\n"
        "finished layers (none when a field or the grid failed); for trace(), the iterations so far;\n"
        "for study(), None.";
    py::register_local_exception_translator([](std::exception_ptr raised) {
        try {
            if (raised)
                std::rethrow_exception(raised);
        } catch (const ComputeFailure& failure) {
            SetComputeError(failure);
        }
    });

    py::class_<Result>(m, "Result",
                       "One run's arrays; row k of u and y and entry k of t, layers and the per-layer\n"
                       "arrays belong to layer layers[k]: layer k of M + 1 when every layer is kept, or the\n"
                       "k-th of the layers that solve(keep=...) chose. It pickles, so a process pool can\n"
                       "return it.")
        .def_readonly("x", &Result::X, "The nodes' coordinates, N + 1 of them.")
        .def_readonly("layers", &Result::Layers, "Each kept layer's number n, 0..M, ascending.")
        .def_readonly("t", &Result::T, "Each kept layer's absolute time (1 + the layer's time).")
        .def_readonly("u", &Result::U,
                      "The numerical solution, layers x (N + 1): u[k, j] at layer layers[k], node j.")
        .def_readonly("y", &Result::Y, "The self-similar reference on the same grid, layers x (N + 1).")
        .def_readonly("iterations", &Result::Iterations, "The iterations each layer took (0 for layer 0).")
        .def_readonly("max_error", &Result::MaxError, "Per layer, max |u - y| over the nodes.")
        .def_readonly("l1_error", &Result::L1Error, "Per layer, h * sum |u - y|, h the space step.")
        .def_readonly("l2_error", &Result::L2Error, "Per layer, sqrt(h * sum (u - y)^2).")
        .def_readonly("parameters", &Result::Parameters,
                      "What was computed: sigma_text (None for a number), sigma, decimal_separator,\n"
                      "conductivity, solver, space_steps, time_steps, eps.")
        // The state is the arrays and the parameters, which numpy and pickle know how to carry.
        .def(py::pickle(
            [](const Result& r) {
                return py::make_tuple(r.X, r.Layers, r.T, r.U, r.Y, r.Iterations, r.MaxError, r.L1Error, r.L2Error,
                                      r.Parameters);
            },
            [](const py::tuple& state) {
                if (state.size() != 10)
                    throw py::value_error("a lumbra.Result's state holds 10 entries, not " +
                                          std::to_string(state.size()));
                const auto array = [&state](std::size_t k) { return state[k].cast<py::array>(); };
                return Result{array(0), array(1), array(2), array(3), array(4),
                              array(5), array(6), array(7), array(8), state[9].cast<py::dict>()};
            }))
        .def("__repr__", [](const Result& r) {
            return "<lumbra.Result sigma=" + std::string(py::repr(r.Parameters["sigma"])) + ", " +
                   std::string(py::str(r.Parameters["space_steps"])) + " x " +
                   std::string(py::str(r.Parameters["time_steps"])) + " grid, " + std::to_string(r.T.size()) +
                   " layers>";
        });

    DefineRunFunction(m, "solve", &Solve,
                      "Solves the exercise on an N x M grid and returns a Result with numpy arrays.\n\n"
                      "sigma is a number, or a text converted as the window converts its field (with\n"
                      "decimal_separator, or the locale's). A failure raises ComputeError.\n\n"
                      "keep: absolute times from 1 to 2 (keep=[1, 1.5, 2]); each keeps its nearest layer,\n"
                      "as lumbra-cli --times picks them, and only those are stored: t, u, y, layers,\n"
                      "iterations and the errors then hold one row or entry per kept layer (ascending,\n"
                      "a layer chosen twice kept once), so a fine grid needs memory for those alone.\n"
                      "Every layer is still computed. None keeps every layer.\n\n"
                      "progress: called as progress(layer, M) after each finished layer, 0..M, with\n"
                      "the GIL held; an exception raised in it ends the run and propagates.",
                      py::arg("keep") = py::none(), py::arg("progress") = py::none());
    DefineRunFunction(m, "trace", &Trace,
                      "Every iteration of layers 1..M as the solver runs it: a dict of arrays layer,\n"
                      "iteration, max_change (the largest change at any node) and residual (the largest\n"
                      "residual of the layer's equations at the new iterate).");
    const analysis::RunParameters study;
    DefineRunFunction(m, "study", &Study,
                      "A grid study, as lumbra-cli --format study: a dict of arrays, one per column.",
                      py::arg("refinements") = study.Refinements, py::arg("time_refinement") = study.TimeRefinement);

    m.def("plot", &Plot,
          "Draws a Result as lumbra-cli --plot draws its run, into a PNG, SVG or PDF file chosen by\n"
          "path's end.\n\n"
          "kind: 'solution', u and the dashed reference against x at five layers evenly spread (or at\n"
          "the layers that solve(keep=...) kept); 'errors', the max, L1 and L2 errors against t.\n"
          "width x height: the picture in pixels; scale: a PNG's pixels per pixel.\n\n"
          "Drawing needs the chart module that lumbra-cli draws with (built with the GUI): without it,\n"
          "RuntimeError. A file that cannot be written raises OSError.",
          py::arg("result"), py::arg("path"), py::kw_only(), py::arg("kind") = "solution",
          py::arg("width") = figures::FigureWidth, py::arg("height") = figures::FigureHeight, py::arg("scale") = 1.0);

    // The user's problem, called through lumbra.solve, study and trace with a lumbra.Problem.
    const solver::GridOptions grid;
    m.def("solve_problem", &SolveProblem, "solve() of a lumbra.Problem's keys.", py::arg("problem"), py::kw_only(),
          py::arg("space_steps") = grid.SpaceSteps, py::arg("time_steps") = grid.TimeSteps, py::arg("eps") = grid.Eps,
          py::arg("solver") = std::string(analysis::SolverName(grid)));
    m.def("trace_problem", &TraceProblem, "trace() of a lumbra.Problem's keys.", py::arg("problem"), py::kw_only(),
          py::arg("space_steps") = grid.SpaceSteps, py::arg("time_steps") = grid.TimeSteps, py::arg("eps") = grid.Eps,
          py::arg("solver") = std::string(analysis::SolverName(grid)));
    m.def("study_problem", &StudyProblem, "study() of a lumbra.Problem's keys.", py::arg("problem"), py::kw_only(),
          py::arg("space_steps") = grid.SpaceSteps, py::arg("time_steps") = grid.TimeSteps, py::arg("eps") = grid.Eps,
          py::arg("solver") = std::string(analysis::SolverName(grid)), py::arg("refinements") = study.Refinements,
          py::arg("time_refinement") = study.TimeRefinement, py::arg("points") = std::vector<double>{});
}
