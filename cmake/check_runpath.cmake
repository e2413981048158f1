# Checks an executable's dynamic section with readelf: its run path must be
# exactly EXPECTED, and it must carry no old-style RPATH (which the loader
# would search before LD_LIBRARY_PATH).
#   cmake -DREADELF=readelf -DFILE=<executable> -DEXPECTED=<run path> -P check_runpath.cmake
execute_process(COMMAND "${READELF}" -d "${FILE}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${FILE}")
endif()
if(dynamic MATCHES "\\(RPATH\\)")
  message(FATAL_ERROR "${FILE} carries an RPATH:\n${dynamic}")
endif()
if(NOT dynamic MATCHES "\\(RUNPATH\\)[^\n]*Library runpath: \\[([^]\n]*)\\]")
  message(FATAL_ERROR "${FILE} has no RUNPATH")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL EXPECTED)
  message(FATAL_ERROR "${FILE}: RUNPATH is [${CMAKE_MATCH_1}], expected [${EXPECTED}]")
endif()
message(STATUS "${FILE}: RUNPATH [${CMAKE_MATCH_1}]")
