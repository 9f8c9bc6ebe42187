import os
from collections.abc import Callable, Iterable, Sequence
from typing import Literal

import numpy as np
import numpy.typing as npt

__version__: str

Conductivity = Literal["sum-power", "mean-power"]
Solver = Literal["picard", "newton"]

class Result:
    """One run's arrays: row k of u and y and entry k of each per-layer array belong to layer
    layers[k] (every layer, or those solve(keep=...) chose). Pickles."""

    @property
    def x(self) -> npt.NDArray[np.float64]: ...  # N + 1 node coordinates
    @property
    def layers(self) -> npt.NDArray[np.int32]: ...  # the kept layers' numbers, 0..M
    @property
    def t(self) -> npt.NDArray[np.float64]: ...  # the kept layers' absolute times
    @property
    def u(self) -> npt.NDArray[np.float64]: ...  # (M + 1) x (N + 1) numerical solution
    @property
    def y(self) -> npt.NDArray[np.float64]: ...  # (M + 1) x (N + 1) self-similar reference
    @property
    def iterations(self) -> npt.NDArray[np.int32]: ...
    @property
    def max_error(self) -> npt.NDArray[np.float64]: ...
    @property
    def l1_error(self) -> npt.NDArray[np.float64]: ...
    @property
    def l2_error(self) -> npt.NDArray[np.float64]: ...
    @property
    def parameters(self) -> dict[str, object]: ...

Boundary = tuple[str, ...]  # ("value", g), ("flux", q), ("cooling", h, u_env); data from exact may be left out
Expression = str | float

class Problem:
    """The user's own problem, passed to solve, study and trace in place of sigma."""

    k: str
    source: str
    initial: str | None
    left: Boundary
    right: Boundary
    interval: tuple[float, float]
    start_time: float
    end_time: float
    exact: str | None
    parameters: dict[str, float]
    interface: Literal["midpoint", "arithmetic", "harmonic"]
    points: list[float] | None
    def __init__(
        self,
        k: Expression = "1",
        source: Expression = "0",
        initial: Expression | None = None,
        left: Boundary | str = ("value", "0"),
        right: Boundary | str = ("value", "0"),
        interval: tuple[float, float] = (0.0, 1.0),
        start_time: float = 0.0,
        end_time: float = 1.0,
        exact: Expression | None = None,
        parameters: dict[str, float] | None = None,
        interface: Literal["midpoint", "arithmetic", "harmonic"] = "midpoint",
        points: Sequence[float] | None = None,
        **more_parameters: float,
    ) -> None: ...
    def keys(self) -> dict[str, object]: ...

class ComputeError(ArithmeticError):
    """The window's message; partial is what was finished before the fault."""

    partial: Result | dict[str, npt.NDArray[np.generic]] | None

def solve(
    sigma: float | str | Problem,
    *,
    space_steps: int = 10,
    time_steps: int = 10,
    eps: float = 0.01,
    conductivity: Conductivity = "sum-power",
    solver: Solver = "picard",
    keep: Iterable[float] | None = None,
    progress: Callable[[int, int], object] | None = None,
    decimal_separator: str | None = None,
) -> Result: ...
def trace(
    sigma: float | str | Problem,
    *,
    space_steps: int = 10,
    time_steps: int = 10,
    eps: float = 0.01,
    conductivity: Conductivity = "sum-power",
    solver: Solver = "picard",
    decimal_separator: str | None = None,
) -> dict[str, npt.NDArray[np.generic]]: ...
def study(
    sigma: float | str | Problem,
    *,
    space_steps: int = 10,
    time_steps: int = 10,
    eps: float = 0.01,
    conductivity: Conductivity = "sum-power",
    solver: Solver = "picard",
    refinements: int = 4,
    time_refinement: int = 4,
    decimal_separator: str | None = None,
) -> dict[str, npt.NDArray[np.generic]]: ...

def plot(
    result: Result,
    path: str | os.PathLike[str],
    *,
    kind: Literal["solution", "errors"] = "solution",
    width: int = 640,
    height: int = 480,
    scale: float = 1.0,
) -> None: ...
