"""Installs the package from a copy of the source tree with pip, as a student would, into a fresh
virtual environment that takes NumPy from the system, and checks that the installed module is the
one imported there and computes what the build tree's module computes, bit for bit.

    pip_install.py SOURCE FOLDER

pip gets no package index: the build tools are the system's (--no-build-isolation)."""

import os
import pickle
import shutil
import subprocess
import sys
import venv

import numpy as np

import lumbra

source, folder = sys.argv[1], sys.argv[2]
shutil.rmtree(folder, ignore_errors=True)
os.makedirs(folder)
# A copy, so that the build pip runs in the tree leaves the developer's sources alone.
copy = os.path.join(folder, "source")
shutil.copytree(source, copy, ignore=shutil.ignore_patterns(".git", "build*", "__pycache__"))
environment = os.path.join(folder, "venv")
venv.create(environment, system_site_packages=True, with_pip=False, symlinks=True)
python = os.path.join(environment, "bin", "python")

clean = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME")}
subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "--no-input",
                "--disable-pip-version-check", copy], check=True, env=clean, cwd=folder)

RUN = dict(space_steps=40, time_steps=15, conductivity="mean-power", keep=[1.5, 2])
program = f"""
import pickle, sys, lumbra
sys.stdout.buffer.write(pickle.dumps((lumbra.__file__, lumbra.__version__, lumbra.solve(2, **{RUN!r}))))
"""
out = subprocess.run([python, "-c", program], check=True, env=clean, cwd=folder, capture_output=True).stdout
where, version, installed = pickle.loads(out)
assert where.startswith(os.path.realpath(environment)) or where.startswith(environment), where
assert version == lumbra.__version__, version
# The stub and its marker travel with the module, for editors.
for name in ("__init__.pyi", "py.typed"):
    assert os.path.exists(os.path.join(os.path.dirname(where), name)), name
ours = lumbra.solve(2, **RUN)
for name in ("x", "layers", "t", "u", "y", "iterations", "max_error", "l1_error", "l2_error"):
    np.testing.assert_array_equal(getattr(installed, name), getattr(ours, name), err_msg=name)
print("installed", where, version)
