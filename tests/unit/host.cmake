# The shell, file, dialog, process and exit services of host/, on real files,
# windows and processes.
set(host_dir ${CMAKE_CURRENT_LIST_DIR}/host)

# Folders and files only: no windows, no Windows processes (the Unix links
# the tests make are started through Wine but are not Windows processes).
fb2k_add_gtest(host_files_test PURE
  SOURCES ${host_dir}/files/files_test.cpp ${host_dir}/files/links_test.cpp
          ${host_dir}/files/long_names_test.cpp
  LIBS fb2k_host)

# Message boxes, message queues, other processes, the shell's folders and the
# program's start and end (tests/helpers/hostprobe.cpp): windows and processes.
fb2k_add_gtest(host_services_test
  SOURCES ${host_dir}/ui/dialog_test.cpp ${host_dir}/files/folders_test.cpp
          ${host_dir}/ui/messages_test.cpp ${host_dir}/process/process_test.cpp
          ${host_dir}/process/process_close_test.cpp ${host_dir}/process/program_test.cpp
  LIBS fb2k_host)
