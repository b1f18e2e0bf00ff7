# The Debian packages of what was built, made by `cmake --build build
# --target deb`, which builds the packaged commands and the module (in
# parallel, nothing else) and then runs cpack:
#   driftkrig          the program and the companions, with their man pages
#   driftkrig-mpi      the MPI program (where MPI was found)
#   python3-driftkrig  the Python module (where it is configured)
# cpack alone packages what is built already: the packages whose files are
# missing are left out (cmake/cpack_components.cmake decides at packaging).

# Neither `cmake --install` nor cpack builds the whole project first (tests
# and benchmarks included): they install what is built.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Debian's convention for who signs a package, where set.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(dk_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(dk_maintainer "driftkrig developers <driftkrig@example.org>")
endif()
set(DRIFTKRIG_MAINTAINER "${dk_maintainer}" CACHE STRING "The packages' maintainer")

# Each package's copyright file and changelog (dated by SOURCE_DATE_EPOCH
# where set, for a package made again byte for byte).
set(dk_copyright ${CMAKE_SOURCE_DIR}/cmake/copyright)
string(TIMESTAMP dk_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/cmake/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
# Installed with the package's program or module only (`built`).
function(dk_package_docs component package built)
  set(doc ${CMAKE_INSTALL_DATADIR}/doc/${package})
  install(CODE "if(EXISTS \"${built}\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${doc}\" TYPE FILE FILES \"${dk_copyright}\")
endif()" COMPONENT ${component})
  dk_install_gzipped(${CMAKE_BINARY_DIR}/changelog ${doc} ${component} "${built}")
endfunction()
dk_package_docs(commands driftkrig "$<TARGET_FILE:driftkrig>")

set(CPACK_PACKAGE_NAME driftkrig)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DRIFTKRIG_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)

# Descriptions: the summary, then the long text, whose lines cpack indents
# by one space itself.
set(CPACK_DEBIAN_COMMANDS_PACKAGE_NAME driftkrig)
set(CPACK_DEBIAN_COMMANDS_DESCRIPTION
    "batch universal kriging with polynomial drift, and its GIS companions
From values measured at scattered 2-D locations, driftkrig estimates values
elsewhere by universal kriging (spherical variogram with nugget and geometric
anisotropy, polynomial drift of order 0 to 3), as a cross-validation of the
data or on the cell centres of a regular grid. The companions write decks from
GIS point layers (driftkrig-deck), fit the variogram (driftkrig-variogram) and
export the results as GIS rasters, CSV and maps (driftkrig-export).")
set(CPACK_DEBIAN_MPI_PACKAGE_NAME driftkrig-mpi)
set(CPACK_DEBIAN_MPI_DESCRIPTION
    "batch universal kriging with polynomial drift over the ranks of an MPI job
driftkrig-mpi is driftkrig spread over the ranks of an MPI job (OpenMPI's
mpirun, Slurm's srun): the same report, GRID.OUT, warnings and exit status as
driftkrig, whatever the number of ranks and threads.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-driftkrig)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "universal kriging with polynomial drift on NumPy arrays
The Python module driftkrig runs the engine of the driftkrig program on NumPy
arrays and gives the same float32 numbers as the program: grid estimation,
cross-validation, decks read by the program's reader, variogram fitting, and
driftkrig-deck's rules for data in real coordinates.")
if(DK_PYTHON_VERSION)
  # The extension is built for this one Python version, and imports NumPy.
  string(REGEX MATCH "^[0-9]+" dk_py_major "${DK_PYTHON_VERSION}")
  string(REGEX MATCH "[0-9]+$" dk_py_minor "${DK_PYTHON_VERSION}")
  math(EXPR dk_py_next "${dk_py_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${DK_PYTHON_VERSION}), python3 (<< ${dk_py_major}.${dk_py_next}), python3-numpy")
  dk_package_docs(python python3-driftkrig "$<TARGET_FILE:driftkrig_python>")
endif()
if(TARGET driftkrig-mpi)
  dk_package_docs(mpi driftkrig-mpi "$<TARGET_FILE:driftkrig-mpi>")
endif()

# The components to package, decided when cpack runs: those whose program
# or module is built.
set(dk_component_files "")
foreach(pair "commands=$<TARGET_FILE:driftkrig>"
             "$<$<TARGET_EXISTS:driftkrig-mpi>:mpi=$<TARGET_FILE:driftkrig-mpi>>"
             "$<$<TARGET_EXISTS:driftkrig_python>:python=$<TARGET_FILE:driftkrig_python>>")
  string(APPEND dk_component_files "${pair};")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/cpack_built_files.cmake
     CONTENT "set(DK_COMPONENT_FILES \"${dk_component_files}\")\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack_components.cmake)
set(DK_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_DK_BUILD_DIR ${CMAKE_BINARY_DIR})
include(CPack)

# What `--target deb` builds: the packaged targets only.
set(dk_packaged driftkrig)
foreach(t driftkrig-deck driftkrig-variogram driftkrig-export driftkrig-mpi driftkrig_python)
  if(TARGET ${t})
    list(APPEND dk_packaged ${t})
  endif()
endforeach()
string(REPLACE ";" ", " dk_packaged_text "${dk_packaged}")
add_custom_target(deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Debian packages of ${dk_packaged_text}"
  VERBATIM)
add_dependencies(deb ${dk_packaged})
message(STATUS "Debian packages (--target deb) of: ${dk_packaged_text}")
