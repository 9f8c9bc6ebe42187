"""The lumbra module against lumbra-cli, which runs the same solver library: the arrays equal its
csv bit for bit, the study its study, and the JSON reads back to the same numbers; failures carry
the window's message and the finished layers; no array is copied; Ctrl-C ends a long run."""

import _thread
import json
import os
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import lumbra

CLI = os.environ["LUMBRA_CLI"]


def cli(*args, check=True):
    """lumbra-cli's stdout, or (status, stdout, stderr) when check is False."""
    r = subprocess.run([CLI, *args], capture_output=True, text=True, env={**os.environ, "LC_ALL": "C.UTF-8"})
    if not check:
        return r.returncode, r.stdout, r.stderr
    assert r.returncode == 0, r.stderr
    return r.stdout


def table(text):
    """A csv's header and its columns; every number read with float(), which reads the shortest
    exact form back to the same double; an empty field is NaN."""
    lines = [line for line in text.splitlines() if not line.startswith("#")]
    header = lines[0].split(",")
    rows = [[float(v) if v else float("nan") for v in line.split(",")] for line in lines[1:]]
    return {name: np.array(column) for name, column in zip(header, zip(*rows))}


def grid_args(sigma, n, m, conductivity, solver="picard"):
    return ["--sigma", sigma, "--space-steps", str(n), "--time-steps", str(m), "--conductivity", conductivity,
            "--solver", solver]


# Sigma in each regime (a nearly linear one, the window's, a steep front), small and larger grids.
RUNS = [
    ("0.05", 10, 10, "sum-power"),
    ("2", 10, 10, "sum-power"),
    ("50", 10, 10, "sum-power"),
    ("2", 200, 30, "mean-power"),
    ("50", 150, 20, "sum-power"),
    ("2", 10, 10, "sum-power", "newton"),
    ("0.5", 300, 20, "mean-power", "newton"),
]


@pytest.mark.parametrize("sigma,n,m,conductivity,solver", [run + ("picard",) * (5 - len(run)) for run in RUNS])
def test_arrays_equal_the_csv_errors_iterations_and_json(sigma, n, m, conductivity, solver):
    r = lumbra.solve(float(sigma), space_steps=n, time_steps=m, conductivity=conductivity, solver=solver)
    args = grid_args(sigma, n, m, conductivity, solver)

    csv = table(cli(*args, "--format", "csv"))
    assert r.u.shape == r.y.shape == (m + 1, n + 1)
    np.testing.assert_array_equal(csv["layer"], np.repeat(np.arange(m + 1), n + 1))
    np.testing.assert_array_equal(csv["t"], np.repeat(r.t, n + 1))
    np.testing.assert_array_equal(csv["x"], np.tile(r.x, m + 1))
    np.testing.assert_array_equal(csv["u"], r.u.ravel())
    np.testing.assert_array_equal(csv["y"], r.y.ravel())

    errors = table(cli(*args, "--format", "errors"))
    for norm in ("max", "l1", "l2"):
        np.testing.assert_array_equal(errors[f"{norm}_error"], getattr(r, f"{norm}_error"))

    trace = table(cli(*args, "--format", "iterations"))
    last = {int(layer): int(k) for layer, k in zip(trace["layer"], trace["iteration"])}
    np.testing.assert_array_equal(r.iterations, [last.get(layer, 0) for layer in range(m + 1)])
    ours = lumbra.trace(float(sigma), space_steps=n, time_steps=m, conductivity=conductivity, solver=solver)
    for column in ("layer", "iteration", "max_change", "residual"):
        np.testing.assert_array_equal(ours[column], trace[column])

    # JSON: every number reads back as the csv's, exactly.
    document = json.loads(cli(*args, "--format", "json"))
    assert document["program"] == "lumbra-cli" and document["version"] == lumbra.__version__
    assert document["parameters"] == {
        "sigma_text": sigma, "sigma": float(sigma), "aux_text": "0", "aux": 0.0, "decimal_separator": ".",
        "conductivity": conductivity, "solver": solver, "space_steps": n, "time_steps": m, "eps": 0.01}
    layers = document["layers"]
    assert [layer["layer"] for layer in layers] == list(range(m + 1))
    np.testing.assert_array_equal([layer["t"] for layer in layers], errors["t"])
    np.testing.assert_array_equal([layer["iterations"] for layer in layers], r.iterations)
    for norm in ("max", "l1", "l2"):
        np.testing.assert_array_equal([layer[f"{norm}_error"] for layer in layers], errors[f"{norm}_error"])


@pytest.mark.parametrize("sigma,conductivity,refinements", [("2", "mean-power", 3), ("0.05", "sum-power", 2)])
def test_study_equals_the_cli_study_and_its_json(sigma, conductivity, refinements):
    args = ["--sigma", sigma, "--conductivity", conductivity, "--eps", "1e-9", "--refinements", str(refinements)]
    expected = table(cli(*args, "--format", "study"))
    ours = lumbra.study(sigma, conductivity=conductivity, eps=1e-9, refinements=refinements)
    assert list(ours) == list(expected)
    for column in expected:
        np.testing.assert_array_equal(ours[column], expected[column])

    document = json.loads(cli(*args, "--format", "study-json"))
    assert document["parameters"]["refinements"] == refinements
    for column in expected:
        values = [np.nan if row[column] is None else row[column] for row in document["rows"]]
        np.testing.assert_array_equal(values, expected[column])


# (arguments, the number of layers finished before the fault)
FAILURES = [
    ({"sigma": ""}, 0),
    ({"sigma": " 2 x"}, 0),
    ({"sigma": "-2"}, 0),       # the grid's set-up divides by zero
    ({"sigma": "-1"}, 0),
    ({"sigma": "2", "eps": 1e-16, "space_steps": 16, "time_steps": 10}, 5),  # layer 5 never settles
]


@pytest.mark.parametrize("kwargs,finished", FAILURES)
def test_a_failure_carries_the_windows_message_and_the_finished_layers(kwargs, finished):
    args = ["--sigma", kwargs["sigma"], "--format", "csv"]
    for key in ("eps", "space_steps", "time_steps"):
        if key in kwargs:
            args += ["--" + key.replace("_", "-"), str(kwargs[key])]
    status, out, err = cli(*args, check=False)
    assert status == 1 and out == ""

    sigma = kwargs.pop("sigma")
    with pytest.raises(lumbra.ComputeError) as caught:
        lumbra.solve(sigma, decimal_separator=".", **kwargs)
    assert isinstance(caught.value, ArithmeticError)
    # The window's message is lumbra-cli's first line; a second one, its advice, is lumbra-cli's own.
    assert str(caught.value) == err.splitlines()[0]
    partial = caught.value.partial
    n = kwargs.get("space_steps", 10)
    assert partial.u.shape == partial.y.shape == (finished, n + 1)
    assert len(partial.t) == len(partial.iterations) == len(partial.max_error) == finished
    if finished:
        # The finished layers are the run's: layer 0 is the reference's profile, each later layer
        # took iterations and holds finite values.
        full = lumbra.solve(2, space_steps=n, time_steps=10)
        np.testing.assert_array_equal(partial.x, full.x)
        np.testing.assert_array_equal(partial.t, full.t[:finished])
        np.testing.assert_array_equal(partial.u[0], partial.y[0])
        assert np.all(partial.iterations[1:] > 0) and np.all(np.isfinite(partial.u))


def test_a_studys_failure_names_its_grid_as_the_cli_does():
    status, _, err = cli("--sigma", "2", "--eps", "1e-16", "--format", "study", check=False)
    assert status == 1
    with pytest.raises(lumbra.ComputeError) as caught:
        lumbra.study(2, eps=1e-16)
    assert str(caught.value) == err.splitlines()[0] and caught.value.partial is None


def test_text_sigma_with_a_comma_is_converted_as_the_window_converts_it():
    r = lumbra.solve("2,5", decimal_separator=",", space_steps=20)
    assert r.parameters["sigma_text"] == "2,5" and r.parameters["sigma"] == 2.5
    csv = table(cli("--sigma", "2,5", "--decimal-separator", ",", "--space-steps", "20", "--format", "csv"))
    np.testing.assert_array_equal(csv["u"], r.u.ravel())
    np.testing.assert_array_equal(r.u, lumbra.solve(2.5, space_steps=20).u)
    # The window reads a full stop as no number at all under a comma separator.
    with pytest.raises(lumbra.ComputeError, match=r"^'2\.5' is not a valid floating point value\.$"):
        lumbra.solve("2.5", decimal_separator=",")


@pytest.mark.parametrize("kwargs,error,match", [
    ({"solver": "gauss"}, ValueError, "'picard' or 'newton', not 'gauss'"),
    ({"conductivity": "power"}, ValueError, "'sum-power' or 'mean-power'"),
    ({"space_steps": 0}, ValueError, "space_steps must be at least 1"),
    ({"time_steps": 10_000_001}, ValueError, "at most 10000000"),
    ({"eps": 0.0}, ValueError, "eps must be a finite number above 0"),
    ({"eps": float("nan")}, ValueError, "eps must be a finite number above 0"),
    ({"decimal_separator": ",,"}, ValueError, "one ASCII character"),
    ({"sigma": float("inf")}, ValueError, "sigma must be finite"),
    ({"sigma": None}, TypeError, "sigma must be a number or a text"),
])
def test_arguments_are_checked_before_anything_runs(kwargs, error, match):
    kwargs = {"sigma": 2, **kwargs}
    with pytest.raises(error, match=match):
        lumbra.solve(**kwargs)


def test_the_csv_header_comments_describe_the_run_and_readers_skip_them():
    args = ["--sigma", "2,5", "--decimal-separator", ",", "--format", "csv", "--space-steps", "12"]
    plain = cli(*args)
    described = cli(*args, "--header-comments")
    comments = [line for line in described.splitlines(keepends=True) if line.startswith("# ")]
    assert described == "".join(comments) + plain
    values = dict(line[2:].rstrip("\n").split(": ", 1) for line in comments)
    assert values["program"] == "lumbra-cli" and values["version"] == lumbra.__version__
    assert json.loads(values["sigma_text"]) == "2,5" and float(values["sigma"]) == 2.5
    assert values["space_steps"] == "12" and values["solver"] == "picard"
    assert values["conductivity"] == "sum-power" and json.loads(values["decimal_separator"]) == ","
    read = np.loadtxt(described.splitlines(), delimiter=",", skiprows=len(comments) + 1, comments="#")
    np.testing.assert_array_equal(read[:, 4], lumbra.solve(2.5, space_steps=12).u.ravel())


def test_a_large_grid_is_not_copied():
    # The growth of the resident set while a 2000 x 4000 grid is solved: its two tables (128 MB)
    # and the solver's node arrays (a few hundred KB), not a second copy of the tables.
    program = textwrap.dedent("""
        import resource, lumbra
        lumbra.solve(2, space_steps=1000, time_steps=10)
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
        r = lumbra.solve(2, space_steps=2000, time_steps=4000)
        grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 - before
        print(grown, r.u.nbytes + r.y.nbytes, r.u.flags.owndata, r.u.base is None)
    """)
    out = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, check=True).stdout
    grown, tables, owndata, nobase = out.split()
    assert owndata == "True" and nobase == "True"
    # The lower bound only shows that the tables were written; memory freed by the warm-up may
    # serve part of them.
    assert int(tables) * 0.7 < int(grown) < int(tables) * 1.25, out


# Runs that take far longer than the test waits for them: about 20 s for solve's (its tables are
# reserved but only the layers finished are ever touched), hours for the other two.
@pytest.mark.parametrize("run", [
    lambda: lumbra.solve(2, space_steps=20_000, time_steps=4000),
    lambda: lumbra.trace(2, space_steps=2000, time_steps=1_000_000),
    lambda: lumbra.study(2, space_steps=500, time_steps=500, refinements=8, time_refinement=2),
], ids=["solve", "trace", "study"])
def test_ctrl_c_raises_keyboard_interrupt_between_layers(run):
    # The solver holds no GIL, so the timer thread runs; the interrupt must end the run at the next
    # layer's end, not once the run is over (when Python would raise it anyway).
    timer = threading.Timer(0.3, _thread.interrupt_main)
    start = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            run()
    finally:
        timer.cancel()
    assert time.monotonic() - start < 5


def test_the_package_describes_itself_to_editors():
    folder = os.path.dirname(lumbra.__file__)
    assert os.path.exists(os.path.join(folder, "py.typed"))
    stub = open(os.path.join(folder, "__init__.pyi")).read()
    for name in ("solve", "study", "trace"):
        function = getattr(lumbra, name)
        assert function.__doc__ and f"def {name}(" in stub
        # The stub's keyword arguments are the function's, as its signature line lists them.
        signature = function.__doc__.splitlines()[0]
        for keyword in ("space_steps", "time_steps", "eps", "conductivity", "solver", "decimal_separator"):
            assert keyword + ":" in signature and keyword + ":" in stub
    assert lumbra.ComputeError.__doc__ and issubclass(lumbra.ComputeError, ArithmeticError)
