# Read by cpack when it runs: the components whose built file is there (the
# program, the MPI program, the Python module), so that a package is never
# made of a copyright file alone.
include(${CPACK_DK_BUILD_DIR}/cpack_built_files.cmake)
set(CPACK_COMPONENTS_ALL "")
foreach(pair ${DK_COMPONENT_FILES})
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 component)
  list(GET pair 1 file)
  if(EXISTS "${file}")
    list(APPEND CPACK_COMPONENTS_ALL ${component})
  endif()
endforeach()
string(REPLACE ";" ", " dk_list "${CPACK_COMPONENTS_ALL}")
message(STATUS "driftkrig: packaging the components built: ${dk_list}")
