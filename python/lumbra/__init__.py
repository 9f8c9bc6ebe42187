"""The nonlinear heat-conduction exercise of Lumbra and lumbra-cli, from Python.

    u_t = (k(u) u_x)_x for 1 <= t <= 2 on -L <= x <= L, u = 0 at both ends, from the self-similar
    profile at t = 1; an implicit scheme whose layers come from Picard iterations, each a
    tridiagonal sweep (or from Newton's method on the same equations, solver="newton"), beside
    the closed-form self-similar reference on the same grid.

Problem(k=..., ...)  the user's own problem, passed to solve, study or trace in place of sigma
solve(sigma, ...)  one run: x, t, u, y as numpy arrays, iterations and errors per layer
study(sigma, ...)  a grid study: its columns as numpy arrays, as lumbra-cli --format study
trace(sigma, ...)  every iteration of the chosen solver, Picard's or Newton's: layer, iteration,
                   max_change and residual
plot(result, "u.png")  the solution (or kind="errors") figure of a result, drawn as lumbra-cli
                   --plot draws it, into a PNG, SVG or PDF file

The numbers are those of lumbra-cli bit for bit: the same solver library computes them. A failure
raises ComputeError (an ArithmeticError) with the message the window's error box shows.
"""

import functools

from lumbra import _lumbra
from lumbra._lumbra import ComputeError, Result, __version__, plot

__all__ = ["ComputeError", "Problem", "Result", "plot", "solve", "study", "trace", "__version__"]


def _expression(value):
    """An expression's text; a number as its shortest exact text."""
    return value if isinstance(value, str) else repr(float(value))


class Problem:
    """The user's own problem, in place of sigma as the first argument of solve, study and trace:

        u_t = (k(x, u) u_x)_x + f(x, t, u),  a <= x <= b,  start_time <= t <= end_time,
        u(x, start_time) = initial(x), a condition at each end.

    Expressions are texts (or numbers) in x, t and u as lumbra-cli --k, --source, ... take them;
    left and right are (kind, data...): ("value", g), ("flux", q) (the heat flowing in),
    ("cooling", h, u_env). With exact (u(x, t)) the source is completed from it and the start
    and the boundary data come from it: ("value",), ("flux",), ("cooling", h) will do. Parameters
    come as a dict, as keyword arguments, or both: Problem(k="u^sigma", sigma=2). points are where a
    study without an exact solution estimates u (default: the quarter points of the interval).
    The keys are the problem file's (lumbra-cli --problem), and keys() gives them as that file has them.
    """

    def __init__(self, k="1", source="0", initial=None, left=("value", "0"), right=("value", "0"),
                 interval=(0.0, 1.0), start_time=0.0, end_time=1.0, exact=None, parameters=None,
                 interface="midpoint", points=None, **more_parameters):
        self.k = _expression(k)
        self.source = _expression(source)
        self.initial = None if initial is None else _expression(initial)
        self.left = self._boundary(left, "left")
        self.right = self._boundary(right, "right")
        a, b = interval
        self.interval = (float(a), float(b))
        self.start_time = float(start_time)
        self.end_time = float(end_time)
        self.exact = None if exact is None else _expression(exact)
        self.parameters = {name: float(value) for name, value in {**(parameters or {}), **more_parameters}.items()}
        self.interface = interface
        self.points = None if points is None else [float(x) for x in points]

    @staticmethod
    def _boundary(value, end):
        if isinstance(value, str):
            value = (value,)
        kind, *data = value
        return (kind, *(_expression(d) for d in data))

    def keys(self):
        """The problem as lumbra-cli's problem file writes it."""
        def boundary(b):
            kind, *data = b
            return {kind: data if kind == "cooling" else (data[0] if data else None)}
        keys = {"k": self.k, "source": self.source}
        if self.initial is not None:
            keys["initial"] = self.initial
        keys.update(left=boundary(self.left), right=boundary(self.right), interval=list(self.interval),
                    start_time=self.start_time, end_time=self.end_time)
        if self.exact is not None:
            keys["exact"] = self.exact
        keys.update(parameters=dict(self.parameters), interface=self.interface)
        if self.points is not None:
            keys["points"] = list(self.points)
        return keys

    def _statement(self):
        return {"k": self.k, "source": self.source, "initial": self.initial, "left": self.left,
                "right": self.right, "interval": self.interval, "start_time": self.start_time,
                "end_time": self.end_time, "exact": self.exact, "parameters": self.parameters,
                "interface": self.interface}

    def __repr__(self):
        return f"lumbra.Problem(k={self.k!r}, interval={self.interval}, end_time={self.end_time})"


# The exercise's options that a problem has not: its own conductivity, the window's separator.
_EXERCISE_ONLY = ("conductivity", "decimal_separator")


def _problem_options(function, options):
    for name in _EXERCISE_ONLY:
        if name in options:
            raise TypeError(f"{function}() of a Problem takes no {name}")
    return options


def _dispatch(exercise, problem_function, name):
    @functools.wraps(exercise)
    def run(sigma, *args, **options):
        if isinstance(sigma, Problem):
            return problem_function(sigma, **_problem_options(name, options))
        return exercise(sigma, *args, **options)
    # A compiled function carries its module's capsule, which pickle cannot carry, so a process
    # pool could not send lumbra.solve to its workers; this one pickles as its name, lumbra.<name>.
    run.__module__ = __name__
    run.__qualname__ = name
    run.__doc__ = (exercise.__doc__ or "") + (
        "\n\nWith a lumbra.Problem in place of sigma: the user's problem, with space_steps, time_steps, eps"
        " and solver" + (", refinements, time_refinement and points" if name == "study" else "") + ".")
    return run


def _solve_problem(problem, **options):
    result = _lumbra.solve_problem(problem._statement(), **options)
    result.parameters["problem"] = problem.keys()
    return result


def _trace_problem(problem, **options):
    return _lumbra.trace_problem(problem._statement(), **options)


def _study_problem(problem, points=None, **options):
    # Without an exact solution the estimates are made at the problem's points, else at the quarter
    # points, as lumbra-cli's.
    if points is None:
        points = problem.points
    if points is None:
        a, b = problem.interval
        points = [a + f * (b - a) for f in (0.25, 0.5, 0.75)]
    return _lumbra.study_problem(problem._statement(), points=list(points), **options)


solve = _dispatch(_lumbra.solve, _solve_problem, "solve")
study = _dispatch(_lumbra.study, _study_problem, "study")
trace = _dispatch(_lumbra.trace, _trace_problem, "trace")
