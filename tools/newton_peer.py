#!/usr/bin/python3
"""Newton's method on lumbra's discrete equations, written plainly with numpy and
scipy.linalg.solve_banded: the yardstick that scripts/compare-newton.sh times lumbra-cli
--solver newton against. Same grid, same layer equations, same stopping rule (largest change
of an iteration at most eps), same output as `lumbra-cli --format errors` (the errors against
the self-similar profile, per layer). Not part of the product.

  F_j(U) = U_j - P_j - f (K_j (U_{j+1} - U_j) - K_{j-1} (U_j - U_{j-1})),  j = 1..N-1,
  K_e = k(U_e + U_{e+1}),  f = tau / h^2,  U_0 = U_N = 0.

Each iteration solves J d = -F (tridiagonal, banded solve), halves the step until max|F| falls
(at most 6 times), else takes Picard's step. --start nested first solves the layer on a grid of
half as many intervals (recursively, down to 64, each to max(eps, 1e-4)) and interpolates: the
start a student adds once a moving front makes Newton creep a cell an iteration.
"""
import argparse
import sys

import numpy as np
from scipy.linalg import solve_banded


def profile(sigma, x, t):
    q = 1.0 - x * x / t ** (2.0 / (sigma + 2.0))
    amp = t ** (-1.0 / (sigma + 2.0)) * (sigma / ((sigma + 2.0) * 2.0)) ** (1.0 / sigma)
    return np.where(q > 0.0, amp * np.power(np.maximum(q, 0.0), 1.0 / sigma), 0.0)


def conductivity(form, sigma, s):
    """k(s) and k'(s) of the interface sums s (k = 0 where s <= 0)."""
    pos = s > 0.0
    safe = np.where(pos, s, 1.0)
    if form == "sum-power":
        slope = 1.0 / (2.0 * sigma)
        k = np.where(pos, safe ** slope, 0.0)
    else:
        slope = sigma
        k = np.where(pos, (safe / 2.0) ** sigma, 0.0)
    return k, np.where(pos, slope * k / safe, 0.0)


def residual(u, p, f, k):
    flux = k * np.diff(u)
    return u[1:-1] - p[1:-1] - f * (flux[1:] - flux[:-1])


def solve_layer(p, f, form, sigma, eps, start):
    u = start.copy()
    k, dk = conductivity(form, sigma, u[:-1] + u[1:])
    r = residual(u, p, f, k)
    for _ in range(10000):
        g = dk * np.diff(u)                         # d(K_e (u_{e+1}-u_e)) = (g - K) du_e + (g + K) du_{e+1}
        ab = np.zeros((3, len(u) - 2))
        ab[0, 1:] = -f * (k[1:-1] + g[1:-1])        # dF_j/du_{j+1}
        ab[1] = 1.0 + f * (k[:-1] + g[:-1]) + f * (k[1:] - g[1:])
        ab[2, :-1] = -f * (k[1:-1] - g[1:-1])       # dF_j/du_{j-1}
        d = solve_banded((1, 1), ab, -r)
        rmax, lam, new = np.abs(r).max(), 1.0, None
        for _ in range(7):
            trial = u.copy()
            trial[1:-1] = np.maximum(0.0, u[1:-1] + lam * d)
            tk, tdk = conductivity(form, sigma, trial[:-1] + trial[1:])
            tr = residual(trial, p, f, tk)
            if np.abs(tr).max() < rmax or not tr.any():
                new = trial
                break
            lam /= 2.0
        if new is None:                              # Picard's step with the conductivities of u
            ab[0, 1:] = -f * k[1:-1]
            ab[1] = 1.0 + f * (k[:-1] + k[1:])
            ab[2, :-1] = -f * k[1:-1]
            new = np.zeros_like(u)
            new[1:-1] = solve_banded((1, 1), ab, p[1:-1])
            tk, tdk = conductivity(form, sigma, new[:-1] + new[1:])
            tr = residual(new, p, f, tk)
        change = np.abs(new - u).max()
        u, k, dk, r = new, tk, tdk, tr
        if change <= eps:
            return u
    raise RuntimeError("layer did not settle")


def nested_start(p, x0, width, tau, form, sigma, eps):
    n = len(p) - 1
    if n // 2 < 64:
        return p
    nc = (n + 1) // 2
    xc = x0 + np.arange(nc + 1) * (width / nc)
    xf = x0 + np.arange(n + 1) * (width / n)
    pc = np.interp(xc, xf, p)
    start = nested_start(pc, x0, width, tau, form, sigma, max(eps, 1e-4))
    uc = solve_layer(pc, tau / (width / nc) ** 2, form, sigma, max(eps, 1e-4), start)
    return np.interp(xf, xc, uc)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--sigma", type=float, default=2.0)
    a.add_argument("--space-steps", type=int, default=10)
    a.add_argument("--time-steps", type=int, default=10)
    a.add_argument("--eps", type=float, default=0.01)
    a.add_argument("--conductivity", choices=["sum-power", "mean-power"], default="sum-power")
    a.add_argument("--start", choices=["previous", "nested"], default="previous")
    o = a.parse_args()
    sigma, n, m = o.sigma, o.space_steps, o.time_steps
    x_right = (1.0 + 1.0) ** (1.0 / (sigma + 2.0)) + 1.0
    h, tau = 2.0 * x_right / n, 1.0 / m
    x = np.arange(n + 1) * h - x_right
    u = profile(sigma, x, 1.0)
    out = ["layer,t,max_error,l1_error,l2_error"]
    for i in range(m + 1):
        if i > 0:
            start = nested_start(u, -x_right, 2.0 * x_right, tau, o.conductivity, sigma, o.eps) \
                if o.start == "nested" else u
            u = solve_layer(u, tau / h ** 2, o.conductivity, sigma, o.eps, start)
        e = np.abs(u - profile(sigma, x, 1.0 + i * tau))
        out.append(f"{i},{1.0 + i * tau:.17g},{e.max():.17g},{h * e.sum():.17g},{np.sqrt(h * (e * e).sum()):.17g}")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
