"""Runs an example script as a student would, without a display, in a fresh folder, and checks
the figure it writes: a PNG of a sensible size whose pixels are not all one colour and which
holds the plotted lines' colours.

    run_example.py SCRIPT FOLDER"""

import os
import shutil
import subprocess
import sys

import matplotlib.image
import numpy as np

script, folder = sys.argv[1], sys.argv[2]
shutil.rmtree(folder, ignore_errors=True)
os.makedirs(folder)
figure = os.path.join(folder, "figure.png")
subprocess.run([sys.executable, script, figure], cwd=folder, check=True,
               env={**os.environ, "MPLBACKEND": "Agg"})

with open(figure, "rb") as f:
    assert f.read(8) == b"\x89PNG\r\n\x1a\n", "not a PNG"
pixels = matplotlib.image.imread(figure)[..., :3]
height, width = pixels.shape[:2]
assert width >= 600 and height >= 300, (width, height)
colours = np.unique((pixels * 255).round().astype(np.uint8).reshape(-1, 3), axis=0)
assert len(colours) > 20, "a blank or nearly blank picture"
# matplotlib's first two line colours (blue #1f77b4, orange #ff7f0e): the error lines were drawn.
for colour in ([0x1F, 0x77, 0xB4], [0xFF, 0x7F, 0x0E]):
    close = np.abs((pixels * 255).astype(int) - colour).sum(axis=2) < 30
    assert close.sum() > 200, f"too few pixels of the line colour {colour}"
print("example figure", figure, f"{width}x{height}, {len(colours)} colours")
