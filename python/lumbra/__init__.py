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

from lumbra._lumbra import ComputeError, Result, __version__, solve, study, trace

__all__ = ["ComputeError", "Result", "solve", "study", "trace", "__version__"]
