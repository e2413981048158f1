# Permissions, path scopes and the platform plugins (sql, fs, dialog, path,
# app). Included by the shell's CMakeLists; paths are relative to this file.
set(_perm_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(calverond_permissions STATIC
  ${_perm_dir}/permissions.cpp
  ${_perm_dir}/authority.cpp
  ${_perm_dir}/glob.cpp
  ${_perm_dir}/fs_scope.cpp
  ${_perm_dir}/path_vars.cpp
  ${_perm_dir}/dialogs_queue.cpp
  ${_perm_dir}/plugins/sqlite_pool.cpp
  ${_perm_dir}/plugins/sql_values.cpp
  ${_perm_dir}/plugins/sql_plugin.cpp
  ${_perm_dir}/plugins/fs_plugin.cpp
  ${_perm_dir}/plugins/dialog_plugin.cpp
  ${_perm_dir}/plugins/path_plugin.cpp
  ${_perm_dir}/plugins/app_plugin.cpp)
target_link_libraries(calverond_permissions PUBLIC calverond_common calverond_platform SQLite::SQLite3
  nlohmann_json::nlohmann_json)

# The GTK file choosers; compiled with the GTK backend.
set(CALVEROND_GTK_DIALOG_SOURCES ${_perm_dir}/gtk/dialogs_gtk.cpp)

# The plugins call into the shell core (its runtime and responder); the tests
# link it when the including file names it in CALVEROND_SHELL_CORE_TARGET.
if(NOT DEFINED CALVEROND_SHELL_CORE_TARGET)
  set(CALVEROND_SHELL_CORE_TARGET calverond_shell)
endif()
file(GLOB _perm_tests CONFIGURE_DEPENDS ${_perm_dir}/tests/perm_*_test.cpp)
if(_perm_tests AND TARGET ${CALVEROND_SHELL_CORE_TARGET} AND TARGET calverond_config)
  calverond_add_test(permission_tests SOURCES ${_perm_tests}
    LIBS calverond_permissions calverond_config ${CALVEROND_SHELL_CORE_TARGET})
endif()

# The Windows path rules as text, in every build; on Windows also the whole
# path check over the same table on the real file system.
if(TARGET calverond_config)
  set(_win_rules_sources ${_perm_dir}/tests/windows_path_rules_test.cpp)
  if(NOT WIN32)  # on Windows the platform library holds them already
    list(APPEND _win_rules_sources ${CMAKE_SOURCE_DIR}/src/platform/windows/path_names.cpp)
  endif()
  calverond_add_test(windows_path_rules_tests SOURCES ${_win_rules_sources} LIBS calverond_permissions)
  if(WIN32 AND TARGET ${CALVEROND_SHELL_CORE_TARGET})
    calverond_add_test(windows_scope_tests SOURCES ${_perm_dir}/tests/windows_scope_test.cpp
      LIBS calverond_permissions calverond_config ${CALVEROND_SHELL_CORE_TARGET})
  endif()
endif()
