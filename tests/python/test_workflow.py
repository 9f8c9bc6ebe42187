"""The module where a student works with it: results that travel to and from worker processes,
runs that keep only the layers asked for, a progress callback, arguments of the wrong type named
in one TypeError, and the same failures from every function and from lumbra-cli."""

import concurrent.futures
import math
import os
import pickle
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import lumbra

CLI = os.environ["LUMBRA_CLI"]


def cli_failure(*args):
    """The first line of lumbra-cli's failure (the window's message)."""
    r = subprocess.run([CLI, *args, "--format", "csv"], capture_output=True, text=True,
                       env={**os.environ, "LC_ALL": "C.UTF-8"})
    assert r.returncode == 1 and r.stdout == "", r
    return r.stderr.splitlines()[0]


def assert_same_result(a, b):
    for name in ("x", "layers", "t", "u", "y", "iterations", "max_error", "l1_error", "l2_error"):
        np.testing.assert_array_equal(getattr(a, name), getattr(b, name), err_msg=name)
        assert getattr(a, name).dtype == getattr(b, name).dtype, name
    assert a.parameters == b.parameters


# ---- pickling -----------------------------------------------------------------------------------

def test_results_come_back_from_a_process_pool():
    runs = [dict(sigma=2, space_steps=30, time_steps=12, conductivity="mean-power"),
            dict(sigma="0,5", decimal_separator=",", space_steps=20, solver="newton", keep=[1.5, 2])]
    with concurrent.futures.ProcessPoolExecutor(max_workers=2) as pool:
        futures = [pool.submit(lumbra.solve, **run) for run in runs]
        results = [f.result(timeout=120) for f in futures]
    for run, result in zip(runs, results):
        assert_same_result(result, lumbra.solve(**run))
        assert result.parameters["solver"] == run.get("solver", "picard")


def test_a_partial_result_pickles_with_its_finished_layers():
    with pytest.raises(lumbra.ComputeError) as caught:
        lumbra.solve(2, eps=1e-16, space_steps=16, time_steps=10)
    partial = caught.value.partial
    again = pickle.loads(pickle.dumps(partial))
    assert again.u.shape == (5, 17)
    assert_same_result(again, partial)


# ---- keep ---------------------------------------------------------------------------------------

def nearest_layers(times, m):
    """lumbra-cli --times' choice: each time's nearest layer, halves rounded away from layer 0."""
    return sorted({min(max(math.floor((t - 1) * m + 0.5), 0), m) for t in times})


@pytest.mark.parametrize("keep,m", [
    ([1, 1.5, 2], 20),
    ([2, 1.52, 1, 1.5], 20),      # out of order, two times of one layer
    ([1.25, 1.35], 10),           # halfway between two layers: the later one
    ([1.049], 10),
    (np.array([1.0, 2.0]), 7),
])
def test_keep_holds_the_chosen_layers_of_the_full_run(keep, m):
    full = lumbra.solve(2, space_steps=15, time_steps=m)
    kept = lumbra.solve(2, space_steps=15, time_steps=m, keep=keep)
    layers = nearest_layers(keep, m)
    np.testing.assert_array_equal(kept.layers, layers)
    np.testing.assert_array_equal(full.layers, np.arange(m + 1))
    np.testing.assert_array_equal(kept.x, full.x)
    for name in ("t", "u", "y", "iterations", "max_error", "l1_error", "l2_error"):
        np.testing.assert_array_equal(getattr(kept, name), getattr(full, name)[layers], err_msg=name)
    assert kept.parameters == full.parameters


def test_keep_stores_only_the_kept_layers():
    # The full tables of this grid take 320 MB; the two kept layers and the solver's node arrays
    # a few hundred KB.
    program = textwrap.dedent("""
        import resource, lumbra
        lumbra.solve(2, space_steps=1000, time_steps=10)
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
        r = lumbra.solve(2, space_steps=1000, time_steps=20_000, keep=[1.5, 2])
        grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 - before
        print(grown, r.u.shape[0], r.u.nbytes + r.y.nbytes)
    """)
    out = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, check=True).stdout
    grown, rows, tables = map(int, out.split())
    assert rows == 2 and tables == 2 * 2 * 1001 * 8
    assert grown < 20_000_000, out


def test_a_failure_keeps_the_finished_layers_that_were_chosen():
    # Layer 5 never settles: of the chosen layers 0, 2, 8 and 10, two were finished.
    with pytest.raises(lumbra.ComputeError) as caught:
        lumbra.solve(2, eps=1e-16, space_steps=16, time_steps=10, keep=[1, 1.2, 1.8, 2])
    partial = caught.value.partial
    np.testing.assert_array_equal(partial.layers, [0, 2])
    assert partial.u.shape == (2, 17) and len(partial.iterations) == len(partial.t) == 2
    np.testing.assert_array_equal(partial.t, [1.0, 1.2])
    with pytest.raises(lumbra.ComputeError) as every:
        lumbra.solve(2, eps=1e-16, space_steps=16, time_steps=10)
    np.testing.assert_array_equal(partial.u, every.value.partial.u[[0, 2]])
    assert partial.iterations[0] == 0 and partial.iterations[1] > 0


@pytest.mark.parametrize("keep,error,match", [
    ([2.5], ValueError, r"^keep must hold times from 1 to 2, not 2\.5$"),
    ([0.999], ValueError, r"^keep must hold times from 1 to 2, not 0\.999$"),
    ([float("nan")], ValueError, r"^keep must hold times from 1 to 2, not nan$"),
    ([], ValueError, r"^keep must hold at least one time$"),
    ("1.5", TypeError, r"^keep must be a sequence of times, not str$"),
    (1.5, TypeError, r"^keep must be a sequence of times, not float$"),
    ([1, "2"], TypeError, r"^keep must be a sequence of times \(numbers\), not str$"),
    ([True], TypeError, r"^keep must be a sequence of times \(numbers\), not bool$"),
])
def test_keep_takes_times_of_the_run(keep, error, match):
    with pytest.raises(error, match=match):
        lumbra.solve(2, keep=keep)


# ---- progress -----------------------------------------------------------------------------------

def test_progress_is_told_each_finished_layer():
    calls = []
    kept = lumbra.solve(2, space_steps=12, time_steps=8, keep=[2], progress=lambda *a: calls.append(a))
    assert calls == [(n, 8) for n in range(9)]
    np.testing.assert_array_equal(kept.u[0], lumbra.solve(2, space_steps=12, time_steps=8).u[8])


def test_an_exception_in_progress_ends_the_run_and_propagates():
    class Stop(Exception):
        pass

    calls = []

    def progress(layer, layers):
        calls.append(layer)
        if layer == 3:
            raise Stop(layer)

    # A grid of many layers, so that a run that went on would be seen in the calls and the time.
    with pytest.raises(Stop) as caught:
        lumbra.solve(2, space_steps=50, time_steps=100_000, keep=[2], progress=progress)
    assert caught.value.args == (3,) and calls == [0, 1, 2, 3]


def test_progress_must_be_callable():
    with pytest.raises(TypeError, match=r"^progress must be callable, not int$"):
        lumbra.solve(2, progress=3)


# ---- argument types -----------------------------------------------------------------------------

RUN_FUNCTIONS = [lumbra.solve, lumbra.trace, lumbra.study]


@pytest.mark.parametrize("function", RUN_FUNCTIONS, ids=lambda f: f.__name__)
@pytest.mark.parametrize("kwargs,message", [
    ({"sigma": True}, "sigma must be a number or a text, not bool"),
    ({"sigma": np.True_}, "sigma must be a number or a text, not numpy.bool_"),
    ({"sigma": [2]}, "sigma must be a number or a text, not list"),
    ({"sigma": 2j}, "sigma must be a number or a text, not complex"),
    ({"space_steps": "10"}, "space_steps must be an integer, not str"),
    ({"space_steps": 10.0}, "space_steps must be an integer, not float"),
    ({"time_steps": False}, "time_steps must be an integer, not bool"),
    ({"eps": "x"}, "eps must be a number, not str"),
    ({"eps": None}, "eps must be a number, not NoneType"),
    ({"conductivity": 3}, "conductivity must be a text, not int"),
    ({"solver": b"picard"}, "solver must be a text, not bytes"),
    ({"decimal_separator": 44}, "decimal_separator must be a text, not int"),
])
def test_a_wrong_type_is_one_type_error_naming_the_argument(function, kwargs, message):
    kwargs = {"sigma": 2, **kwargs}
    with pytest.raises(TypeError, match="^" + message.replace(".", r"\.") + "$"):
        function(**kwargs)


@pytest.mark.parametrize("kwargs,message", [
    ({"refinements": "4"}, "refinements must be an integer, not str"),
    ({"time_refinement": 2.0}, "time_refinement must be an integer, not float"),
])
def test_the_studys_own_arguments_are_checked_the_same_way(kwargs, message):
    with pytest.raises(TypeError, match="^" + message + "$"):
        lumbra.study(2, **kwargs)


@pytest.mark.parametrize("name,high", [("space_steps", 10_000_000), ("time_steps", 10_000_000),
                                        ("refinements", 24), ("time_refinement", 10_000_000)])
@pytest.mark.parametrize("value", [2**31, 2**63, 10**20, -(2**64), 0])
def test_an_integer_of_any_size_meets_the_bounds_the_same_way(name, high, value):
    function = lumbra.study if "refinement" in name else lumbra.solve
    with pytest.raises(ValueError, match=f"^{name} must be at least 1 and at most {high}, not {value}$"):
        function(2, **{name: value})


def test_numbers_of_numpy_and_integers_are_taken_as_they_read():
    a = lumbra.solve(np.float32(2), space_steps=np.int64(12), time_steps=np.uint8(5), eps=1)
    b = lumbra.solve(2.0, space_steps=12, time_steps=5, eps=1.0)
    assert_same_result(a, b)


# ---- the same failures everywhere ---------------------------------------------------------------

@pytest.mark.parametrize("kwargs", [
    {"sigma": ""},
    {"sigma": " 2 x"},
    {"sigma": "-2"},
    {"sigma": 0},
    {"sigma": "2", "eps": 1e-16, "space_steps": 16},
], ids=repr)
def test_trace_fails_with_solves_message(kwargs):
    with pytest.raises(lumbra.ComputeError) as solved:
        lumbra.solve(decimal_separator=".", **kwargs)
    with pytest.raises(lumbra.ComputeError) as traced:
        lumbra.trace(decimal_separator=".", **kwargs)
    assert str(traced.value) == str(solved.value)
    # The window's box ends a message with a full stop unless it ends in punctuation already, as
    # the rounding floor's "(... at its smallest)" does.
    assert str(traced.value).endswith((".", ")"))
    assert str(traced.value).endswith(".") or "stopped after" in str(traced.value)


@pytest.mark.parametrize("sigma,text", [(0, "0"), (0.0, "0"), (-0.0, "-0"), (float("nan"), "nan"),
                                        (np.nan, "NaN")])
def test_sigma_zero_and_nan_fail_as_lumbra_cli_fails(sigma, text):
    # lumbra-cli quotes the text it was given; the module, the text of NaN it converts.
    expected = cli_failure("--sigma", text).replace("'NaN'", "'nan'")
    for function in RUN_FUNCTIONS:
        with pytest.raises(lumbra.ComputeError) as caught:
            function(sigma)
        # A study names the grid that failed before the message, as lumbra-cli's does.
        message = str(caught.value)
        assert message == expected or function is lumbra.study and message.endswith(": " + expected), message


@pytest.mark.parametrize("separator", list("0123456789eEnx+-") + [" ", "\t", "\n", "\x00"])
def test_a_decimal_separator_that_could_be_part_of_a_number_is_refused(separator):
    for function in RUN_FUNCTIONS:
        with pytest.raises(ValueError, match="^decimal_separator must be a character that cannot be part of a "
                                             "number"):
            function("2", decimal_separator=separator)


@pytest.mark.parametrize("separator", [",", ".", ";", "'", "_"])
def test_any_other_character_separates_the_decimals(separator):
    r = lumbra.solve(f"2{separator}5", decimal_separator=separator, space_steps=12)
    assert r.parameters["sigma"] == 2.5 and r.parameters["decimal_separator"] == separator


def test_the_stub_and_the_docstring_name_keep_and_progress():
    stub = open(os.path.join(os.path.dirname(lumbra.__file__), "__init__.pyi")).read()
    signature = lumbra.solve.__doc__.splitlines()[0]
    for keyword in ("keep", "progress"):
        assert keyword + ":" in stub and keyword + ":" in signature
    # What the per-layer arrays hold once keep has chosen.
    assert "one row or entry per kept layer" in " ".join(lumbra.solve.__doc__.split())
    assert "def layers(self)" in stub
