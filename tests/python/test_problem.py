"""lumbra.Problem against lumbra-cli's general problem, which runs the same core: the arrays equal
its csv bit for bit, the study its study; bad input is a ValueError with the engine's message."""

import json
import os
import subprocess

import numpy as np
import pytest

import lumbra

CLI = os.environ["LUMBRA_CLI"]


def cli(*args):
    r = subprocess.run([CLI, *args], capture_output=True, text=True, env={**os.environ, "LC_ALL": "C.UTF-8"})
    assert r.returncode == 0, r.stderr
    return r.stdout


def columns(text):
    lines = text.splitlines()
    header = lines[0].split(",")
    rows = [[float(v) if v else float("nan") for v in line.split(",")] for line in lines[1:]]
    return {name: np.array(column) for name, column in zip(header, zip(*rows))}


# A problem with every kind of end, parameters given as keyword arguments, and its command line.
PROBLEM = dict(k="1 + u^2", source="s*u", initial="cos(x)", left=("flux", "t"), right=("cooling", "2", "min(1, t)"),
               interval=(0, 1.5), start_time=0.5, end_time=0.75, interface="harmonic")
ARGS = ["--k", "1 + u^2", "--source", "s*u", "--initial", "cos(x)", "--left", "flux:t", "--right", "cooling:2,min(1, t)",
        "--interval", "0,1.5", "--start-time", "0.5", "--end-time", "0.75", "--interface", "harmonic", "--set", "s=0.1"]
EXACT = dict(k="1 + u^2", exact="exp(-t)*sin(pi*x) + x", left=("flux",), right=("cooling", "h"), end_time=0.5,
             parameters={"h": 2})
EXACT_ARGS = ["--k", "1 + u^2", "--exact", "exp(-t)*sin(pi*x) + x", "--left", "flux", "--right", "cooling:h",
              "--end-time", "0.5", "--set", "h=2"]


@pytest.mark.parametrize("solver", ["picard", "newton"])
def test_solve_equals_the_cli_csv_bit_for_bit(solver):
    grid = dict(space_steps=12, time_steps=5, solver=solver)
    r = lumbra.solve(lumbra.Problem(**PROBLEM, s=0.1), **grid)
    csv = columns(cli(*ARGS, "--space-steps", "12", "--time-steps", "5", "--solver", solver))
    assert np.array_equal(r.u.ravel(), csv["u"])
    assert np.array_equal(np.repeat(r.t, 13), csv["t"])
    assert np.array_equal(np.tile(r.x, 6), csv["x"])
    assert np.isnan(r.y).all() and np.isnan(r.max_error).all()


def test_with_an_exact_solution_y_and_the_errors_are_the_clis():
    r = lumbra.solve(lumbra.Problem(**EXACT), space_steps=10, time_steps=4)
    csv = columns(cli(*EXACT_ARGS, "--space-steps", "10", "--time-steps", "4"))
    assert np.array_equal(r.y.ravel(), csv["exact"])
    errors = columns(cli(*EXACT_ARGS, "--space-steps", "10", "--time-steps", "4", "--format", "errors"))
    for norm in ("max", "l1", "l2"):
        assert np.array_equal(getattr(r, norm + "_error"), errors[norm + "_error"])
    assert r.parameters["problem"]["right"] == {"cooling": ["h"]}


def test_study_equals_the_cli_study_with_and_without_an_exact_solution():
    exact = lumbra.study(lumbra.Problem(**EXACT), refinements=3)
    rows = json.loads(cli(*EXACT_ARGS, "--format", "study-json", "--refinements", "3"))["rows"]
    assert np.array_equal(exact["l2_error"], [row["l2_error"] for row in rows])
    assert 1.8 < exact["l2_order"][-1] < 2.2
    estimate = lumbra.study(lumbra.Problem(**PROBLEM, s=0.1), refinements=3)
    points = json.loads(cli(*ARGS, "--format", "study-json", "--refinements", "3"))["points"]
    assert np.array_equal(estimate["point_x"], [p["x"] for p in points])
    assert np.array_equal(estimate["point_gci"], [p["gci"] for p in points])


def test_chosen_points_as_the_clis_from_the_problem_or_the_call():
    chosen = [0.0, 0.4, 1.5]
    cli_points = json.loads(cli(*ARGS, "--points", "0,0.4,1.5", "--format", "study-json", "--refinements", "3"))
    from_problem = lumbra.study(lumbra.Problem(**PROBLEM, s=0.1, points=chosen), refinements=3)
    from_call = lumbra.study(lumbra.Problem(**PROBLEM, s=0.1), refinements=3, points=chosen)
    for estimate in (from_problem, from_call):
        assert np.array_equal(estimate["point_x"], chosen)
        assert np.array_equal(estimate["point_fine"], [p["fine"] for p in cli_points["points"]])
    assert cli_points["problem"]["points"] == chosen
    assert lumbra.Problem(**PROBLEM, s=0.1, points=chosen).keys()["points"] == chosen
    with pytest.raises(ValueError, match="the point 2 lies outside the interval \\[0, 1.5\\]"):
        lumbra.study(lumbra.Problem(**PROBLEM, s=0.1, points=[2]), refinements=3)


def test_trace_is_the_problems_iterations():
    trace = lumbra.trace(lumbra.Problem(**PROBLEM, s=0.1), space_steps=12, time_steps=5, solver="newton")
    csv = columns(cli(*ARGS, "--space-steps", "12", "--time-steps", "5", "--solver", "newton",
                      "--format", "iterations"))
    assert np.array_equal(trace["residual"], csv["residual"])


@pytest.mark.parametrize("problem,match", [
    (dict(k="1+u^", initial="0"), "k: at column 5: a number, a name or '\\(' expected\n  1\\+u\\^\n      \\^"),
    (dict(k="1+w", initial="0"), "unknown name 'w'"),
    (dict(k="1", initial="0", interval=(1, 1)), "left end must lie below its right end"),
    (dict(k="1", initial="0", interface="geometric"), "interface must be"),
])
def test_bad_input_is_a_value_error_with_the_engines_message(problem, match):
    with pytest.raises(ValueError, match=match):
        lumbra.solve(lumbra.Problem(**problem))


def test_a_fault_of_the_run_is_a_compute_error_with_the_finished_layers():
    with pytest.raises(lumbra.ComputeError, match="k = ") as raised:
        lumbra.solve(lumbra.Problem(k="u", initial="x - 0.5", left=("value", -0.5), right=("value", 0.5)),
                     space_steps=8, time_steps=4)
    assert raised.value.partial.u.shape[0] == 1  # layer 0 only
    with pytest.raises(TypeError, match="conductivity"):
        lumbra.solve(lumbra.Problem(initial="0"), conductivity="mean-power")
