# Dependencies of the Windows cross build. Debian packages none of them for
# mingw except zlib, so each comes from a pinned source:
#   SQLite     the amalgamation fetched and checked by scripts/install.d/40-windows.sh
#   zlib       Debian's libz-mingw-w64-dev, linked statically
#   JSON       nlohmann's single header from Debian's nlohmann-json3-dev (no code)
#   GoogleTest built here from Debian's googletest sources
# OpenSSL has no place here: the Windows build verifies signatures through
# the system's own cryptography.

# No mingw runtime DLL beside the executables.
add_link_options(-static -static-libgcc -static-libstdc++)
# Line tables only (-g1 after the build type's -g): the same code at the same
# optimisation, and backtraces still name files and lines; full debug
# information took much of this build's compile time and most of each
# executable's size, which every test under Wine then has to load.
add_compile_options(-g1)
# Windows 10 and later: the APIs the platform layer uses.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

set(CALVEROND_SQLITE_DIR "${CMAKE_SOURCE_DIR}/third_party/sqlite" CACHE PATH "SQLite amalgamation (sqlite3.c, sqlite3.h)")
if(NOT EXISTS "${CALVEROND_SQLITE_DIR}/sqlite3.c")
  execute_process(COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/install.d/40-windows.sh")
endif()
if(NOT EXISTS "${CALVEROND_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "SQLite amalgamation missing; run scripts/install.d/40-windows.sh")
endif()
add_library(calverond_sqlite STATIC "${CALVEROND_SQLITE_DIR}/sqlite3.c")
target_include_directories(calverond_sqlite SYSTEM PUBLIC "${CALVEROND_SQLITE_DIR}")
# The options of the Linux build's SQLite (Debian's) that change what SQL
# does: serialized threading, the same functions and limits, secure delete.
# JSON is built in; foreign keys are switched on per connection by the pool.
target_compile_definitions(calverond_sqlite PRIVATE
  SQLITE_THREADSAFE=1 SQLITE_ENABLE_MATH_FUNCTIONS SQLITE_ENABLE_FTS3 SQLITE_ENABLE_FTS3_PARENTHESIS
  SQLITE_ENABLE_FTS4 SQLITE_ENABLE_FTS5 SQLITE_ENABLE_RTREE SQLITE_ENABLE_COLUMN_METADATA SQLITE_ENABLE_DBSTAT_VTAB
  SQLITE_ENABLE_UNLOCK_NOTIFY SQLITE_ENABLE_UPDATE_DELETE_LIMIT SQLITE_SECURE_DELETE SQLITE_SOUNDEX
  SQLITE_LIKE_DOESNT_MATCH_BLOBS SQLITE_DEFAULT_RECURSIVE_TRIGGERS SQLITE_MAX_VARIABLE_NUMBER=250000
  SQLITE_TEMP_STORE=1 SQLITE_USE_URI=1 SQLITE_OMIT_LOAD_EXTENSION)
target_compile_options(calverond_sqlite PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS calverond_sqlite)

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# The JSON library is one header; the mingw sysroot does not see /usr/include,
# so its folder alone is linked into the build tree.
set(_json_inc "${CMAKE_BINARY_DIR}/third_party_include")
if(NOT EXISTS "${_json_inc}/nlohmann/json.hpp")
  file(MAKE_DIRECTORY "${_json_inc}")
  file(CREATE_LINK /usr/include/nlohmann "${_json_inc}/nlohmann" SYMBOLIC)
endif()
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE "${_json_inc}")
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

if(CALVEROND_BUILD_TESTS)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its own CMake names the targets GTest::gtest and GTest::gtest_main.
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()

# Build steps that run on the build machine (the asset packer, the OCR model
# preparation) come from the Linux build, whose folder `make windows` passes.
set(CALVEROND_HOST_TOOLS "" CACHE PATH "Build folder of the Linux build, for its build-step programs")
foreach(tool embed_assets ocr_model_prep)
  add_executable(${tool} IMPORTED)
  if(CALVEROND_HOST_TOOLS)
    set(_found "")
    foreach(sub src/shell src/ocr_rapid .)
      if(EXISTS "${CALVEROND_HOST_TOOLS}/${sub}/${tool}")
        set(_found "${CALVEROND_HOST_TOOLS}/${sub}/${tool}")
        break()
      endif()
    endforeach()
    if(NOT _found)
      message(FATAL_ERROR "${tool} not found in ${CALVEROND_HOST_TOOLS}: build the Linux build first (make native)")
    endif()
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION "${_found}")
  else()
    message(FATAL_ERROR "CALVEROND_HOST_TOOLS must name the Linux build folder (make windows does)")
  endif()
endforeach()

# Every executable in one folder, beside the one copy of onnxruntime.dll:
# Windows programs load it from their own folder only.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
