"""The nonlinear heat-conduction exercise of Lumbra and lumbra-cli, from Python.

    u_t = (k(u) u_x)_x for 1 <= t <= 2 on -L <= x <= L, u = 0 at both ends, from the self-similar
    profile at t = 1; an implicit scheme whose layers come from Picard iterations, each a
    tridiagonal sweep (or from Newton's method on the same equations, solver="newton"), beside
    the closed-form self-similar reference on the same grid.

solve(sigma, ...)  one run: x, t, u, y as numpy arrays, iterations and errors per layer
study(sigma, ...)  a grid study: its columns as numpy arrays, as lumbra-cli --format study
trace(sigma, ...)  every iteration of the chosen solver, Picard's or Newton's: layer, iteration,
                   max_change and residual

The numbers are those of lumbra-cli bit for bit: the same solver library computes them. A failure
raises ComputeError (an ArithmeticError) with the message the window's error box shows.
"""

import functools as _functools

from lumbra import _lumbra
from lumbra._lumbra import ComputeError, Result, __version__


def _by_name(function):
    """function as a Python function of this package. A compiled function carries its module's
    capsule, which pickle cannot carry, so a process pool could not send lumbra.solve to its
    workers; this one pickles as its name, lumbra.<name>."""

    @_functools.wraps(function)
    def call(*args, **kwargs):
        return function(*args, **kwargs)

    call.__module__ = __name__
    call.__qualname__ = function.__name__
    return call


solve = _by_name(_lumbra.solve)
study = _by_name(_lumbra.study)
trace = _by_name(_lumbra.trace)

__all__ = ["ComputeError", "Result", "solve", "study", "trace", "__version__"]
