# Installs what the build needs when it is missing (Debian; run as root or with sudo).
# With DEPS_CROSS=1 (scripts/test) also what the aarch64 cross-build needs.
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
[ -f /usr/include/cairo/cairo.h ] || need+=(libcairo2-dev)
[ -f /usr/include/gdal/gdal_priv.h ] || need+=(libgdal-dev)
[ -f /usr/include/hwy/highway.h ] || need+=(libhwy-dev)
[ -f /usr/include/nlopt.h ] || need+=(libnlopt-dev)
[ -f /usr/include/eigen3/Eigen/Dense ] || need+=(libeigen3-dev)
command -v dpkg-shlibdeps >/dev/null 2>&1 || need+=(dpkg-dev)
# The packages' test checks them with lintian.
command -v lintian >/dev/null 2>&1 || need+=(lintian)
# The Python module: pybind11, Python's headers, NumPy and pytest.
[ -f /usr/include/pybind11/pybind11.h ] || need+=(pybind11-dev python3-pybind11)
ls /usr/include/python3*/Python.h >/dev/null 2>&1 || need+=(python3-dev)
/usr/bin/python3 -c "import numpy" 2>/dev/null || need+=(python3-numpy)
/usr/bin/python3 -c "import pytest" 2>/dev/null || need+=(python3-pytest)
# The README's virtual environment and `pip install . --no-build-isolation`:
# venv (with ensurepip), setuptools 61 or later and wheel.
/usr/bin/python3 -c "import ensurepip, venv" 2>/dev/null || need+=(python3-venv)
/usr/bin/python3 -c "import setuptools, sys; sys.exit(int(setuptools.__version__.split('.')[0]) < 61)" \
  2>/dev/null || need+=(python3-setuptools)
/usr/bin/python3 -c "import wheel" 2>/dev/null || need+=(python3-wheel)
# GDAL's Python bindings, for the test that reads a GeoTIFF back from Python.
/usr/bin/python3 -c "from osgeo import gdal" 2>/dev/null || need+=(python3-gdal)
# The QGIS plugin's tests: QGIS with its Python bindings and providers
# (without recommends: they bring a desktop's worth), and xvfb for the
# picture of its dialog.
qgis_need=()
[ -x /usr/bin/qgis_process.bin ] || qgis_need+=(qgis)
/usr/bin/python3 -c "import qgis.core" 2>/dev/null || qgis_need+=(python3-qgis)
[ -f /usr/lib/qgis/plugins/libprovider_postgres.so ] || qgis_need+=(qgis-providers)
command -v xvfb-run >/dev/null 2>&1 || need+=(xvfb)
# The R package and its tests: R with its headers, Rcpp, testthat, sf, terra.
[ -f /usr/share/R/include/R.h ] || need+=(r-base-dev)
[ -d /usr/lib/R/site-library/Rcpp ] || need+=(r-cran-rcpp)
[ -d /usr/lib/R/site-library/testthat ] || need+=(r-cran-testthat)
[ -d /usr/lib/R/site-library/sf ] || need+=(r-cran-sf)
[ -d /usr/lib/R/site-library/terra ] || need+=(r-cran-terra)
# driftkrig-mpi and its tests: OpenMPI's compiler wrappers and mpirun.
command -v mpicxx >/dev/null 2>&1 || need+=(libopenmpi-dev)
command -v mpirun >/dev/null 2>&1 || need+=(openmpi-bin)
# The aarch64 cross-build of scripts/test: compiler, emulator, GoogleTest's
# sources and Highway for arm64 (a multiarch package).
if [ "${DEPS_CROSS:-0}" = 1 ]; then
  command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || need+=(g++-aarch64-linux-gnu)
  command -v qemu-aarch64 >/dev/null 2>&1 || need+=(qemu-user)
  [ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
  [ -f /usr/lib/aarch64-linux-gnu/cmake/hwy/hwy-config.cmake ] || need+=(libhwy-dev:arm64)
fi
if [ ${#need[@]} -gt 0 ] || [ ${#qgis_need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if [[ " ${need[*]} " == *":arm64 "* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
  fi
  $sudo apt-get update -qq
  if [ ${#need[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
  fi
  if [ ${#qgis_need[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
      "${qgis_need[@]}"
  fi
fi
