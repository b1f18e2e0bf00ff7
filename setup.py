"""Builds the extension driftkrig._core with the project's CMake build (the
engine's static libraries and pybind11), for pip install . and friends."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(driftkrig VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build),
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DDRIFTKRIG_TESTS=OFF",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        # The CPUs this process may use (taskset, cgroups' cpusets), not the machine's.
        usable = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(usable or 1))
        subprocess.run(["cmake", "--build", str(build), "--target", "driftkrig_python",
                        "-j", jobs], check=True)
        built = next((build / "python" / "driftkrig").glob("_core*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built, target)


# setuptools' own build tree apart from the CMake build directories.
BUILD_BASE = "build-pip"
(ROOT / BUILD_BASE).mkdir(exist_ok=True)

setup(version=version(),
      ext_modules=[Extension("driftkrig._core", sources=[])],
      cmdclass={"build_ext": CMakeBuild},
      options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}})
