"""A grid study at two conductivities, and a figure of its errors against the space step h.

Each grid has twice the space steps and four times the time steps of the one before, so that the
time step tau stays proportional to h^2. With the window's conductivity (sum-power) the errors
stay where they are: the scheme converges, but to another equation than the reference's. With
mean-power they fall along the slope guides.

    python3 study_errors.py [figure.png]
"""

import os
import sys

import matplotlib

if "MPLBACKEND" not in os.environ:
    matplotlib.use("Agg")  # no display needed; the figure goes to a file
import matplotlib.pyplot as plt
import numpy as np
from matplotlib.ticker import NullFormatter

import lumbra

SIGMA = 2.0
figure_path = sys.argv[1] if len(sys.argv) > 1 else "study_errors.png"

fig, axes = plt.subplots(1, 2, figsize=(10, 4.5), sharey=True)
for ax, conductivity in zip(axes, ["sum-power", "mean-power"]):
    study = lumbra.study(SIGMA, conductivity=conductivity, eps=1e-9, refinements=4)
    h = study["h"]
    for norm, marker in [("max", "o"), ("l1", "s"), ("l2", "^")]:
        ax.loglog(h, study[f"{norm}_error"], marker=marker, label=f"{norm} error")
        print(f"{conductivity:10} {norm:3} orders:", np.round(study[f"{norm}_order"][1:], 3))
    # Slope guides through the coarsest grid's l2 error: e ~ C h and e ~ C h^2.
    e0 = study["l2_error"][0]
    for order, style in [(1, "--"), (2, ":")]:
        ax.loglog(h, e0 * (h / h[0]) ** order, "k" + style, linewidth=1, label=f"slope {order}")
    ax.set_xticks(h, [f"{v:.3g}" for v in h])  # one label per grid
    ax.xaxis.set_minor_formatter(NullFormatter())
    ax.set_title(f"{conductivity}, sigma = {SIGMA:g}")
    ax.set_xlabel("space step h")
    ax.grid(True, which="both", alpha=0.3)
axes[0].set_ylabel("error at t = 2")
axes[1].legend()
fig.suptitle("Errors against the self-similar reference, tau ~ h^2")
fig.tight_layout()
fig.savefig(figure_path, dpi=100)
print("wrote", figure_path)
