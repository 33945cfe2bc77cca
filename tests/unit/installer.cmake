# The installer's own decisions that can be tested without its window.
fb2k_add_gtest(installer_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/installer/installer_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/installer/undo/kept_configuration_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/installer/installer_waits_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/installer/elevation/folder_policy_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/installer/undo/undo_test.cpp
  LIBS fb2k_installer)
# What the installer shares with the system: the security of its named
# events, and which session's players its searches count (real processes, some
# made to read as another session's through the session lookup's test seam).
fb2k_add_gtest(installer_system_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/installer/elevation/shared_objects_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/installer/player/session_filter_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/installer/player/player_restart_test.cpp
  LIBS fb2k_installer)
