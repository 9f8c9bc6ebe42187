// lumbra._lumbra, the compiled half of the `lumbra` package: numpy arrays over the same solver
// library that the windows and lumbra-cli run, with no second copy of the scheme:
//
//   solve  arguments -> input step (StoreInputs, as the window converts its field)
//          -> the layer stream -> each finished layer into its row of u and y, its errors beside
//   study  arguments -> analysis::RunStudy, the grids of --format study -> one array per column
//   trace  arguments -> the layer stream's iterations -> four columns
//
// The arrays are allocated before the run (numpy owns them) and the stream writes each layer into
// its row, so a layer is copied once, from the stream's two working layers. The GIL is released
// while the solver runs and taken again after every layer only to run Python's signal handlers,
// so that Ctrl-C ends a long run with KeyboardInterrupt. A failure raises lumbra.ComputeError with
// the window's message; its `partial` holds what was finished before the fault.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/choices.h"
#include "analysis/layer_error.h"
#include "analysis/run_description.h"
#include "analysis/run_parameters.h"
#include "analysis/study.h"
#include "platform/rtl/checked_math.h"
#include "platform/rtl/decimal_separator.h"
#include "platform/rtl/display_message.h"
#include "platform/rtl/exception.h"
#include "solver/compute_command.h"
#include "solver/layer_stream.h"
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

// Raised between layers when a signal handler has set a Python exception (KeyboardInterrupt for
// Ctrl-C); the exception itself waits in the interpreter until the GIL is held again.
struct Interrupted {};

// Between two layers, with the GIL released: takes it only to run the signal handlers.
void CheckSignals() {
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0)
        throw Interrupted{};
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
// Checked as lumbra-cli checks its options, with the same bounds; a bad one is a ValueError (or a
// TypeError for a sigma that is neither a number nor a text) before anything is computed.

struct Request {
    // SigmaText (the text converted: a number's shortest text, which converts back to it exactly),
    // DecimalSeparator (the one the text is converted with), Grid, Refinements, TimeRefinement.
    analysis::RunParameters Run;
    py::object SigmaText;         // the text as given, or None for a number
    py::object DecimalSeparator;  // as given, or None for the locale's
};

std::int32_t CheckedSteps(const char* name, long long value, long long high) {
    if (value < 1 || value > high)
        throw py::value_error(std::string(name) + " must be at least 1 and at most " + std::to_string(high) + ", not " +
                              std::to_string(value));
    return static_cast<std::int32_t>(value);
}

Request ReadRequest(const py::object& sigma, long long spaceSteps, long long timeSteps, double eps,
                    const std::string& conductivity, const std::string& solverName,
                    const std::optional<std::string>& decimalSeparator) {
    Request r;
    if (decimalSeparator) {
        if (decimalSeparator->size() != 1)
            throw py::value_error("decimal_separator must be one ASCII character, not '" + *decimalSeparator + "'");
        r.Run.DecimalSeparator = (*decimalSeparator)[0];
        r.DecimalSeparator = py::str(*decimalSeparator);
    } else {
        r.Run.DecimalSeparator = rtl::LocaleDecimalSeparator();
        r.DecimalSeparator = py::none();
    }
    if (py::isinstance<py::str>(sigma)) {
        r.Run.SigmaText = sigma.cast<std::string>();
        r.SigmaText = sigma;
    } else {
        if (py::isinstance<py::bool_>(sigma) || !PyNumber_Check(sigma.ptr()))
            throw py::type_error("sigma must be a number or a text, not " + std::string(Py_TYPE(sigma.ptr())->tp_name));
        const double value = py::float_(sigma);
        if (!std::isfinite(value))
            throw py::value_error("sigma must be finite, not " + std::string(py::str(py::float_(value))));
        r.Run.SigmaText = analysis::ShortestText(value);
        r.Run.DecimalSeparator = '.';
        r.SigmaText = py::none();
    }
    r.Run.Grid.SpaceSteps = CheckedSteps("space_steps", spaceSteps, analysis::MaxSteps);
    r.Run.Grid.TimeSteps = CheckedSteps("time_steps", timeSteps, analysis::MaxSteps);
    if (!(std::isfinite(eps) && eps > 0.0))
        throw py::value_error("eps must be a finite number above 0, not " + std::string(py::str(py::float_(eps))));
    r.Run.Grid.Eps = eps;
    const auto form = analysis::ParseConductivity(conductivity);
    if (!form)
        throw py::value_error("conductivity must be " + analysis::QuotedNames(analysis::ConductivityForms, "'") +
                              ", not '" + conductivity + "'");
    r.Run.Grid.Conductivity = *form;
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

// One run's arrays. Row n of U and Y and entry n of every per-layer array belong to layer n.
struct Result {
    py::array X;           // N + 1: the nodes' coordinates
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

Result Solve(const py::object& sigma, long long spaceSteps, long long timeSteps, double eps,
             const std::string& conductivity, const std::string& solverName,
             const std::optional<std::string>& decimalSeparator) {
    const Request r = ReadRequest(sigma, spaceSteps, timeSteps, eps, conductivity, solverName, decimalSeparator);
    const auto nodes = static_cast<py::ssize_t>(r.Run.Grid.SpaceSteps) + 1;
    const auto layers = static_cast<py::ssize_t>(r.Run.Grid.TimeSteps) + 1;
    // Every array at its full size before the run; numpy owns them, the stream fills them.
    py::array_t<double> xArray(nodes), tArray(layers), uArray({layers, nodes}), yArray({layers, nodes});
    py::array_t<std::int32_t> iterationArray(layers);
    py::array_t<double> maxArray(layers), l1Array(layers), l2Array(layers);
    double* const x = xArray.mutable_data();
    double* const t = tArray.mutable_data();
    double* const u = uArray.mutable_data();
    double* const y = yArray.mutable_data();
    std::int32_t* const iterations = iterationArray.mutable_data();
    double* const errors[] = {maxArray.mutable_data(), l1Array.mutable_data(), l2Array.mutable_data()};
    std::fill(iterations, iterations + layers, 0);
    Result result{xArray, tArray, uArray, yArray, iterationArray, maxArray, l1Array, l2Array, {}};

    solver::SolverState s;
    py::ssize_t finished = 0;                    // layers 0..finished-1 are in the arrays
    std::optional<py::ssize_t> errorFaultLayer;  // the first layer whose error sum overflowed
    std::exception_ptr errorFault;
    std::string failure;
    std::optional<double> sigmaValue;
    RunReleased([&] {
        try {
            solver::StoreInputs(s, r.Run.SigmaText, r.Run.AuxText, r.Run.DecimalSeparator);
            sigmaValue = s.Sigma;
            solver::StreamComputation(
                s, r.Run.Grid,
                [&](const solver::FinishedLayer& layer) {
                    const auto n = static_cast<py::ssize_t>(layer.Layer);
                    if (n == 0)
                        std::copy(s.XNodes.begin(), s.XNodes.end(), x);
                    t[n] = rtl::CheckedAdd(solver::StartTime, s.TLayers[static_cast<std::size_t>(n)]);
                    std::memcpy(u + n * nodes, layer.U.data(), layer.U.size_bytes());
                    std::memcpy(y + n * nodes, layer.Y.data(), layer.Y.size_bytes());
                    // As lumbra-cli holds it back: the computation's own fault comes first.
                    if (!errorFault) {
                        try {
                            const analysis::LayerError e = analysis::ComputeLayerError(s, layer);
                            errors[0][n] = e.Max;
                            errors[1][n] = e.L1;
                            errors[2][n] = e.L2;
                        } catch (const rtl::EMathError&) {
                            errorFault = std::current_exception();
                            errorFaultLayer = n;
                        }
                    }
                    finished = n + 1;
                    CheckSignals();
                },
                {}, [iterations](std::int32_t layer, std::int32_t iteration) { iterations[layer] = iteration; });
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
        RaiseComputeError(failure, py::cast(result.Head(std::min(finished, errorFaultLayer.value_or(finished)))));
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

py::dict Trace(const py::object& sigma, long long spaceSteps, long long timeSteps, double eps,
               const std::string& conductivity, const std::string& solverName,
               const std::optional<std::string>& decimalSeparator) {
    const Request r = ReadRequest(sigma, spaceSteps, timeSteps, eps, conductivity, solverName, decimalSeparator);
    std::vector<std::int32_t> layers, iterations;
    std::vector<double> changes, residuals;
    std::string failure;
    RunReleased([&] {
        try {
            solver::SolverState s;
            solver::StoreInputs(s, r.Run.SigmaText, r.Run.AuxText, r.Run.DecimalSeparator);
            solver::StreamComputation(
                s, r.Run.Grid, [](const solver::FinishedLayer&) { CheckSignals(); },
                [&](std::int32_t layer, std::int32_t iteration, double maxChange, double residual) {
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

// ---- study -------------------------------------------------------------------------------------------

py::dict Study(const py::object& sigma, long long spaceSteps, long long timeSteps, double eps,
               const std::string& conductivity, const std::string& solverName, long long refinements,
               long long timeRefinement, const std::optional<std::string>& decimalSeparator) {
    Request r = ReadRequest(sigma, spaceSteps, timeSteps, eps, conductivity, solverName, decimalSeparator);
    if (refinements < 1 || refinements > analysis::MaxRefinements)
        throw py::value_error("refinements must be at least 1 and at most " + std::to_string(analysis::MaxRefinements) +
                              ", not " + std::to_string(refinements));
    r.Run.Refinements = static_cast<int>(refinements);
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
                       "One run's arrays; row n of u and y and entry n of t and the per-layer arrays "
                       "belong to layer n.")
        .def_readonly("x", &Result::X, "The nodes' coordinates, N + 1 of them.")
        .def_readonly("t", &Result::T, "Each layer's absolute time (1 + the layer's time), M + 1 of them.")
        .def_readonly("u", &Result::U, "The numerical solution, (M + 1) x (N + 1): u[n, j] at layer n, node j.")
        .def_readonly("y", &Result::Y, "The self-similar reference on the same grid, (M + 1) x (N + 1).")
        .def_readonly("iterations", &Result::Iterations, "The iterations each layer took (0 for layer 0).")
        .def_readonly("max_error", &Result::MaxError, "Per layer, max |u - y| over the nodes.")
        .def_readonly("l1_error", &Result::L1Error, "Per layer, h * sum |u - y|, h the space step.")
        .def_readonly("l2_error", &Result::L2Error, "Per layer, sqrt(h * sum (u - y)^2).")
        .def_readonly("parameters", &Result::Parameters,
                      "What was computed: sigma_text (None for a number), sigma, decimal_separator,\n"
                      "conductivity, solver, space_steps, time_steps, eps.")
        .def("__repr__", [](const Result& r) {
            return "<lumbra.Result sigma=" + std::string(py::repr(r.Parameters["sigma"])) + ", " +
                   std::string(py::str(r.Parameters["space_steps"])) + " x " +
                   std::string(py::str(r.Parameters["time_steps"])) + " grid, " + std::to_string(r.T.size()) +
                   " layers>";
        });

    DefineRunFunction(m, "solve", &Solve,
                      "Solves the exercise on an N x M grid and returns a Result with numpy arrays.\n\n"
                      "sigma is a number, or a text converted as the window converts its field (with\n"
                      "decimal_separator, or the locale's). A failure raises ComputeError.");
    DefineRunFunction(m, "trace", &Trace,
                      "Every iteration of layers 1..M as the solver runs it: a dict of arrays layer,\n"
                      "iteration, max_change (the largest change at any node) and residual (the largest\n"
                      "residual of the layer's equations at the new iterate).");
    const analysis::RunParameters study;
    DefineRunFunction(m, "study", &Study,
                      "A grid study, as lumbra-cli --format study: a dict of arrays, one per column.",
                      py::arg("refinements") = study.Refinements, py::arg("time_refinement") = study.TimeRefinement);
}
