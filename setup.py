"""The compiled half of the lumbra package, built by the project's own CMake build, so that pip
installs the very module the test build makes: CMake configures the solver's libraries and the
module alone (no windows, no tests) for the Python that runs pip, and the module it links is
copied where setuptools expects the extension.

The project's version is the one in CMakeLists.txt's project(). Set CMAKE_BUILD_PARALLEL_LEVEL to
build on more cores, CMAKE_CXX_COMPILER_LAUNCHER=ccache to reuse earlier compilations."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(\s*Lumbra\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(SOURCE), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DLUMBRA_BUILD_GUI=OFF", "-DLUMBRA_BUILD_TESTS=OFF", "-DLUMBRA_BUILD_PYTHON=ON",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "lumbra_python"], check=True,
                       env={"CMAKE_BUILD_PARALLEL_LEVEL": "2", **os.environ})
        # The module is named for this Python (_lumbra.cpython-311-x86_64-linux-gnu.so), as
        # setuptools names the extension's file.
        built = build / "python" / "lumbra" / Path(self.get_ext_filename(extension.name)).name
        target = Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=project_version(),
    ext_modules=[Extension("lumbra._lumbra", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the CMake build trees (build*/, which git ignores), not among the sources.
    options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}},
)
