# The benchmark and report scripts of scripts/, each run once in its
# shortest form as a test of the suite: it passes when the script ends with
# exit code 0 and prints its figures (tests/scripts/script_test.sh), whatever
# their values. The scripts use the programs built (FB2K_NO_BUILD) and run
# in the suite's Wine session (FB2K_KEEP_SESSION: the prefix and display
# that scripts/test.sh exports), one at a time with the other tests of that
# prefix.
#   scripts.<name>
set(FB2K_SCRIPT_TEST ${CMAKE_CURRENT_LIST_DIR}/script_test.sh)

# fb2k_add_script_test(<name> COMMAND <script> [args...] PRINTS <pattern>...)
function(fb2k_add_script_test name)
  cmake_parse_arguments(S "" "" "COMMAND;PRINTS" ${ARGN})
  list(POP_FRONT S_COMMAND script)
  add_test(NAME scripts.${name}
           COMMAND bash ${FB2K_SCRIPT_TEST} ${S_PRINTS} -- ${CMAKE_SOURCE_DIR}/scripts/${script} ${S_COMMAND})
  set_tests_properties(scripts.${name} PROPERTIES RESOURCE_LOCK desktop TIMEOUT 300 LABELS scripts
    ENVIRONMENT "FB2K_KEEP_SESSION=1;FB2K_NO_BUILD=1;FB2K_BUILD=${build_root};FB2K_DIST=${dist_root};FB2K_DEPS=${FB2K_DEPS}")
endfunction()

# One installation of the largest payload, answered to its end.
fb2k_add_script_test(time-install COMMAND time-install.sh 1
  PRINTS "^round 1: [0-9]+ ms \\(boxes answered: .+\\)$"
         "^ostalu: Install pressed to success message, median of 1: [0-9]+ ms$")
# One round on an archive of 100 entries.
fb2k_add_script_test(bench-zip COMMAND bench-zip.sh --small 1
  PRINTS "^round 1: ExtractZip [0-9]+ ms, miniunz [0-9]+ ms, ratio [0-9.]+$"
         "^median ratio ExtractZip/miniunz: [0-9.]+$")
# 100 mutated archives.
fb2k_add_script_test(zip-robustness COMMAND zip-robustness.sh 100
  PRINTS "^archives: [0-9]+ " "^result 1: [0-9]+$" "^result 0: [0-9]+$"
         "^written outside the destination: [0-9]+$" "^time: [0-9.]+ s")
# The sizes against the budget, and where the bytes go, part by part.
fb2k_add_script_test(size-report COMMAND size-report.sh
  PRINTS "^ostalu-installer.exe +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ "
         "^  program: host/ winutil/ installer/ +[0-9]+ bytes"
         "^  zlib \\(inflate side, CRC-32\\) +[0-9]+ bytes"
         "^  minizip \\(unzip\\) +[0-9]+ bytes"
         "^  import tables and thunks +[0-9]+ bytes"
         "^  own part in all +[0-9]+ bytes")

# The test's own judgement: an exit code other than 0, or a figure missing,
# fails it.
add_test(NAME scripts.ScriptTestFailsOnAnExitCodeOrAMissingFigure
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/script_test_test.sh ${FB2K_SCRIPT_TEST})
set_tests_properties(scripts.ScriptTestFailsOnAnExitCodeOrAMissingFigure PROPERTIES LABELS scripts)

# A wineboot of the emulated 32-bit chain made to hang is ended for making no
# progress, and the prefix is made again and runs a program
# (scripts/lib/wine-session.sh). Its own prefix and display: no lock.
add_test(NAME scripts.AHungWinebootIsEndedAndThePrefixMadeAgain
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wineboot_hang_test.sh ${CMAKE_BINARY_DIR}/wineboot-hang)
set_tests_properties(scripts.AHungWinebootIsEndedAndThePrefixMadeAgain PROPERTIES
  LABELS scripts TIMEOUT 900 SKIP_RETURN_CODE 77 ENVIRONMENT "FB2K_DEPS=${FB2K_DEPS}")

# The program's includes flow one way, between the top folders and between
# the folders inside each (scripts/check-includes.sh): its cases on small
# trees, then the project's own tree. No Wine, no lock.
add_test(NAME scripts.IncludesFlowOneWay
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/include_flow_test.sh ${CMAKE_BINARY_DIR}/include-flow)
set_tests_properties(scripts.IncludesFlowOneWay PROPERTIES LABELS scripts)

# Sessions that start their displays at the same moment each get one of
# their own (scripts/lib/wine-session.sh). Its own displays: no lock.
add_test(NAME scripts.DisplaysStartedAtOnceAreEachTheirOwn
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/display_race_test.sh ${CMAKE_BINARY_DIR}/display-race)
set_tests_properties(scripts.DisplaysStartedAtOnceAreEachTheirOwn PROPERTIES LABELS scripts TIMEOUT 120)
