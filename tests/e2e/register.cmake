# Registers the end-to-end suite (a native program built by tools/, see
# tests/e2e/CMakeLists.txt) with this build's ctest: one ctest test per
# TEST()/TEST_F()/TEST_P() found in tests/e2e/*_test.cpp, once per target
# (the driver's --target, tests/e2e/e2e_support.h):
#   e2e.x86_64.<Suite>.<Test>  every test, on the 64-bit twins
#   e2e.i686.<Suite>.<Test>    the shipped 32-bit installers in a 32-bit prefix
#                              (docs/x32-chain.md), the tests listed below
#   e2e.wow64.<Suite>.<Test>   the shipped 32-bit installers beside a 64-bit
#                              player, the tests listed below
#   e2e.x86_64-en.<Suite>.<Test>, e2e.x86_64-ja.<Suite>.<Test>
#                              the 64-bit twins with Wine's ANSI code page
#                              1252 or 932, the tests listed below
#   e2e.wow64-en.<Suite>.<Test>, e2e.i686-en.<Suite>.<Test>, e2e.i686-ja.<Suite>.<Test>
#                              the shipped 32-bit installers beside a 64-bit
#                              player, or in the 32-bit prefix, with code page
#                              1252, the tests listed below
# A list entry is <Suite>.<Test>, or <Suite>.<Test>/<Case> for one case of a
# parameterised test (its own ctest test, named so).
set(FB2K_E2E_I686_TESTS
  # The installation in both target cases, for every scheme.
  EachScheme.ReplacesTheConfigurationAndEndsThePlayer
  # The target is the running player's: never a leftover beside a portable
  # player; a player of the 2.x series is told, and nothing changes.
  TargetChoice.TheRunningPlayersProfileAndNoOtherFolder/V1PortableBesideALeftover
  TargetChoice.TheRunningPlayersProfileAndNoOtherFolder/V2Portable
  TargetChoice.TheRunningPlayersProfileAndNoOtherFolder/V2BesideALeftover
  # DLLs planted beside the shipped installer are never loaded.
  PlantedDlls.NoneIsLoadedByTheInstaller
  # The refusal without a player and the second installer, for every scheme.
  RefusalOfEachScheme.WithoutAPlayerTheRefusalIsShownAndNoWindowEver
  SecondInstaller.ShowsItsOwnNameAndEnds
  # A failure with the rollback, for every scheme.
  FailureOfEachScheme.AReadOnlyNamesakeFailsAndTheOldConfigurationComesBack
  # A global hotkey of the scheme that another program holds is named.
  HeldHotkeys.AreNamedAfterTheCongratulation/OneOfTheSchemesAndAnother
  # The player asked to close: it saves and closes; it ignores the request;
  # it answers with a box of its own. The window answers while it waits.
  ClosingPlayer.IsAskedToCloseAndEndedOnlyWhenItStays/SavesAndCloses
  ClosingPlayer.IsAskedToCloseAndEndedOnlyWhenItStays/IgnoresTheRequest
  ClosingPlayer.IsAskedToCloseAndEndedOnlyWhenItStays/AnswersWithABoxOfItsOwn
  InstallTest.WhileAPlayerIsAskedTheWindowAnswersAndTakesNoCommand
  # No box between the first change and the last; a link put where the old
  # configuration was is never written through; no consent is asked for a
  # folder that the user could move meanwhile.
  InstallTest.AnEarlierRunsAsideBesideAConfigurationIsNamedAndLeftAlone
  InstallTest.ALinkInPlaceOfTheConfigurationIsNeverWrittenThrough
  InstallTest.AnUnwritableFolderThatTheUserOwnsIsNotHandedToAnElevatedCopy
  # Folders named with characters that code page 936 lacks, carried by their
  # short names only where needed and shown by their long ones.
  LongNames.APortablePlayerIsInstalledIntoAndTheKeptFolderNamedByItsLongName
  ForeignProfile.InstallsIntoAProfileWhoseNameTheCodePageLacksAndNamesItsLongPath
  # The elevated copy as its starter starts it takes over and installs.
  ElevatedCopy.TakesOverAndInstallsAsItsStarterStartsIt
  # The player closed is started again after the last box (the installs
  # above check that); one that the user started meanwhile stays the only
  # one; Cancel starts none.
  InstallTest.APlayerTheUserStartedBeforeTheLastBoxStaysTheOnlyOne
  InstallTest.CancelStartsNoPlayer
  # The undo in one step: the entry read back as Windows' list reads it, its
  # command run as the list runs it; the restore's elevated copy.
  UndoOfEachTarget.TheEntryBringsTheOldConfigurationBackInOneStep/Portable
  Undo.TheElevatedCopyRestoresAsItsStarterStartsIt
  # The window's layout, keys and ways to end, for one scheme.
  WindowOfEachScheme.ShowsCentredWithTheSchemeAndItsDescriptionFocused/brisko
  WindowTest.TabMovesThroughTheControlsAndWraps
  WindowTest.EnterAndTypingInTheDescriptionChangeNothing
  WindowTest.ModifiedEnterOnAButtonDoesNotClickIt
  WindowEnding.EndsWithExitCodeZero)
# A 32-bit installer finds a 64-bit player and replaces its configuration:
# in the per-user folder, and in the player's own folder, which it learns
# from the 64-bit player's image path.
set(FB2K_E2E_WOW64_TESTS
  EachScheme.ReplacesTheConfigurationAndEndsThePlayer/BriskoPerUserClick
  EachScheme.ReplacesTheConfigurationAndEndsThePlayer/BriskoPortableAltN
  # The version information of a 64-bit player, read by the 32-bit installer.
  TargetChoice.TheRunningPlayersProfileAndNoOtherFolder/V2Portable

  # ... and asks the 64-bit player to close, which saves and closes.
  ClosingPlayer.IsAskedToCloseAndEndedOnlyWhenItStays/SavesAndCloses)
# The installer on Windows whose ANSI code page is not 936: English (1252)
# and Japanese (932). The texts it shows, the files it writes (a Chinese name
# among them), the icons, the keys; a profile whose folder name the code page
# lacks; the maker's installer, the same whatever the code page.
set(FB2K_E2E_LOCALE_TESTS
  EachScheme.ReplacesTheConfigurationAndEndsThePlayer/BriskoPerUserClick
  EachScheme.ReplacesTheConfigurationAndEndsThePlayer/BriskoPortableAltN
  RefusalOfEachScheme.WithoutAPlayerTheRefusalIsShownAndNoWindowEver/brisko
  SecondInstaller.ShowsItsOwnNameAndEnds/BriskoTwice
  SecondInstaller.ShowsItsOwnNameAndEnds/OstaluBesideBrisko
  WindowOfEachScheme.ShowsCentredWithTheSchemeAndItsDescriptionFocused/brisko
  WindowTest.TabMovesThroughTheControlsAndWraps
  WindowEnding.EndsWithExitCodeZero
  ForeignProfile.InstallsIntoAProfileNamedOutsideTheCodePage
  # Folders named with characters whose second byte is a backslash's, or
  # begins a character in 932: split and joined as code page 936 says.
  ForeignProfile.InstallsIntoAnApplicationDataFolderEndingInABackslashByte
  NamesOfCodePage936.APortablePlayerInAFolderEndingInABackslashByte
  NamesOfCodePage936.APlayerFolderWithA932LeadSecondByteKeepsTheNewestThree
  # Folders named with characters that code page 936 lacks, and entries so
  # named in the old configuration.
  LongNames.APortablePlayerIsInstalledIntoAndTheKeptFolderNamedByItsLongName
  ForeignProfile.InstallsIntoAProfileWhoseNameTheCodePageLacksAndNamesItsLongPath
  InstallTest.NamesTheCodePageLacksAreKeptAsTheirAsciiTwins
  ElevatedCopy.InstallsIntoAFolderWhoseNameTheCodePageLacks
  MakerTest.TheMakerWritesTheSameInstallerWhateverTheCodePage
  MakerTest.ItsWordsInRedirectedOutputAreUtf8WhateverTheCodePage
  MakerTest.AChineseFolderBecomesAnInstallerThatInstallsIt
  # The entry's name reads right in the list whatever the code page.
  UndoOfEachTarget.TheEntryBringsTheOldConfigurationBackInOneStep/Portable)
set(FB2K_E2E_X86_64_EN_TESTS ${FB2K_E2E_LOCALE_TESTS})
set(FB2K_E2E_X86_64_JA_TESTS ${FB2K_E2E_LOCALE_TESTS})
# The shipped 32-bit installers in a 32-bit prefix on an English and on a
# Japanese system.
set(FB2K_E2E_I686_EN_TESTS
  EachScheme.ReplacesTheConfigurationAndEndsThePlayer/BriskoPortableAltN
  NamesOfCodePage936.APortablePlayerInAFolderEndingInABackslashByte
  LongNames.APortablePlayerIsInstalledIntoAndTheKeptFolderNamedByItsLongName
  WindowOfEachScheme.ShowsCentredWithTheSchemeAndItsDescriptionFocused/brisko)
set(FB2K_E2E_I686_JA_TESTS ${FB2K_E2E_I686_EN_TESTS})
# The shipped 32-bit installers beside a 64-bit player on an English system.
set(FB2K_E2E_WOW64_EN_TESTS
  EachScheme.ReplacesTheConfigurationAndEndsThePlayer/BriskoPerUserClick
  RefusalOfEachScheme.WithoutAPlayerTheRefusalIsShownAndNoWindowEver/brisko
  ForeignProfile.InstallsIntoAProfileNamedOutsideTheCodePage)
# The 32-bit tests run in two 32-bit sessions side by side, each a prefix on
# a display of its own with its own lock (scripts/test.sh starts both): these
# in the second, the others in the first. The halves are balanced by the
# tests' measured times (about 360 s each on a 2-core machine).
set(FB2K_E2E_I686_SECOND_SESSION
  i686.SecondInstaller.ShowsItsOwnNameAndEnds
  i686.WindowEnding.EndsWithExitCodeZero
  i686.FailureOfEachScheme.AReadOnlyNamesakeFailsAndTheOldConfigurationComesBack
  i686.ClosingPlayer.IsAskedToCloseAndEndedOnlyWhenItStays/IgnoresTheRequest
  i686.UndoOfEachTarget.TheEntryBringsTheOldConfigurationBackInOneStep/Portable
  i686.RefusalOfEachScheme.WithoutAPlayerTheRefusalIsShownAndNoWindowEver
  i686.InstallTest.ALinkInPlaceOfTheConfigurationIsNeverWrittenThrough
  i686.InstallTest.AnEarlierRunsAsideBesideAConfigurationIsNamedAndLeftAlone
  i686.HeldHotkeys.AreNamedAfterTheCongratulation/OneOfTheSchemesAndAnother
  i686.InstallTest.AnUnwritableFolderThatTheUserOwnsIsNotHandedToAnElevatedCopy)
foreach(entry IN LISTS FB2K_E2E_I686_EN_TESTS)
  list(APPEND FB2K_E2E_I686_SECOND_SESSION i686-en.${entry})
endforeach()
foreach(entry IN LISTS FB2K_E2E_I686_JA_TESTS)
  list(APPEND FB2K_E2E_I686_SECOND_SESSION i686-ja.${entry})
endforeach()
# The 64-bit prefix's tests run in two 64-bit sessions side by side, each a
# prefix on a display of its own with its own lock (scripts/test.sh starts
# both): these in the second, with the unit tests that hold its lock
# (tests/CMakeLists.txt), the others in the first. Balanced by the tests'
# measured times (docs/x32-chain.md).
set(FB2K_E2E_X64_SECOND_SESSION x86_64.EachScheme.ReplacesTheConfigurationAndEndsThePlayer
  x86_64.ClosingPlayer.IsAskedToCloseAndEndedOnlyWhenItStays)
foreach(target x86_64-en x86_64-ja wow64 wow64-en)
  string(TOUPPER ${target} upper)
  string(MAKE_C_IDENTIFIER ${upper} upper)
  foreach(entry IN LISTS FB2K_E2E_${upper}_TESTS)
    list(APPEND FB2K_E2E_X64_SECOND_SESSION ${target}.${entry})
  endforeach()
endforeach()
# Tests that run alone (see fb2k_add_e2e_test).
set(FB2K_E2E_ALONE InstallTest.WhileAPlayerIsAskedTheWindowAnswersAndTakesNoCommand)
# Tests that cannot pass yet, each with the reason; ctest lists them as
# disabled ("did not run"). None today.
set(FB2K_E2E_NOT_YET)

set(FB2K_E2E_DRIVER ${FB2K_HOST_TOOLS}/e2e/fb2k_e2e)

# fb2k_add_e2e_test(<target> <Suite.Test> <gtest filter>)
function(fb2k_add_e2e_test target test filter)
  set(name e2e.${target}.${test})
  add_test(NAME ${name} COMMAND ${FB2K_E2E_DRIVER} --target=${target} --gtest_filter=${filter})
  # The 64-bit and wow64 targets share two 64-bit prefixes, the i686
  # targets have two 32-bit prefixes of their own, each prefix with its
  # display and lock (the driver's FB2K_X64_SESSION and FB2K_I686_SESSION
  # name the second ones): one test at a time in each.
  set(lock desktop)
  set(timeout 600)
  set(session "")
  if("${target}.${test}" IN_LIST FB2K_E2E_X64_SECOND_SESSION)
    set(lock desktop-2)
    set(session FB2K_X64_SESSION=2)
  elseif(target MATCHES "^i686")
    set(lock desktop-i686)
    set(timeout 1800)
    if("${target}.${test}" IN_LIST FB2K_E2E_I686_SECOND_SESSION)
      set(lock desktop-i686-2)
      set(session FB2K_I686_SESSION=2)
    endif()
  endif()
  # Tests whose inputs must reach the installer within one of its bounded
  # waits run with no other test beside them: an emulated 32-bit run next to
  # them once starved the installer until the wait was over. They run last,
  # once every other end-to-end test has ended (DEPENDS, set below).
  set(serial FALSE)
  if(test IN_LIST FB2K_E2E_ALONE)
    set(lock "desktop;desktop-2;desktop-i686;desktop-i686-2")
    set(serial TRUE)
  endif()
  # 77: the target's session was not started (the driver says why). A test
  # that GTEST_SKIPs is reported as skipped, not as passed.
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${lock}" TIMEOUT ${timeout}
                       SKIP_RETURN_CODE 77 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
                       LABELS "e2e;${target}" RUN_SERIAL ${serial})
  if(session)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${session}")
  endif()
  set_property(GLOBAL APPEND PROPERTY FB2K_E2E_NAMES ${name})
  if(NOT target STREQUAL "x86_64")
    # The emulated runs are the longest: ctest starts them first.
    set_tests_properties(${name} PROPERTIES COST 1000)
  endif()
endfunction()

file(GLOB e2e_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
set(e2e_found "")
set(e2e_parameterised "")
foreach(source IN LISTS e2e_sources)
  file(STRINGS ${source} lines REGEX "^(TEST|TEST_F|TEST_P)\\(")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+).*" "\\2" suite "${line}")
    string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+).*" "\\3" test "${line}")
    if(line MATCHES "^TEST_P")
      set(filter "*${suite}.${test}/*")
      list(APPEND e2e_parameterised ${suite}.${test})
    else()
      set(filter "${suite}.${test}")
    endif()
    fb2k_add_e2e_test(x86_64 ${suite}.${test} ${filter})
    list(APPEND e2e_found ${suite}.${test})
  endforeach()
endforeach()

foreach(target i686 wow64 x86_64-en x86_64-ja wow64-en i686-en i686-ja)
  string(TOUPPER ${target} upper)
  string(MAKE_C_IDENTIFIER ${upper} upper)
  foreach(entry IN LISTS FB2K_E2E_${upper}_TESTS)
    string(REGEX MATCH "^[^/]+" test "${entry}")
    if(NOT test IN_LIST e2e_found)
      message(FATAL_ERROR "tests/e2e/register.cmake: ${test} (${target}) is no test of tests/e2e")
    endif()
    if(NOT entry STREQUAL test)
      set(filter "*${entry}")
    elseif(test IN_LIST e2e_parameterised)
      set(filter "*${test}/*")
    else()
      set(filter "${test}")
    endif()
    fb2k_add_e2e_test(${target} ${entry} "${filter}")
  endforeach()
endforeach()

foreach(entry IN LISTS FB2K_E2E_I686_SECOND_SESSION)
  if(NOT TEST e2e.${entry})
    message(FATAL_ERROR "tests/e2e/register.cmake: e2e.${entry} (second 32-bit session) is no registered test")
  endif()
endforeach()
foreach(entry IN LISTS FB2K_E2E_X64_SECOND_SESSION)
  if(NOT TEST e2e.${entry})
    message(FATAL_ERROR "tests/e2e/register.cmake: e2e.${entry} (second 64-bit session) is no registered test")
  endif()
endforeach()

get_property(e2e_names GLOBAL PROPERTY FB2K_E2E_NAMES)
set(e2e_alone "")
foreach(test IN LISTS FB2K_E2E_ALONE)
  foreach(name IN LISTS e2e_names)
    if(name MATCHES "^e2e\\.[^.]+\\.${test}$")
      list(APPEND e2e_alone ${name})
    endif()
  endforeach()
endforeach()
# Each runs after every other end-to-end test and after the alone ones
# before it: the 64-bit ones first, so that no emulated program that an i686
# one started is still ending beside them.
set(e2e_before ${e2e_names})
set(e2e_alone_emulated ${e2e_alone})
list(FILTER e2e_alone_emulated INCLUDE REGEX "^e2e\\.i686")
if(e2e_alone)
  list(REMOVE_ITEM e2e_before ${e2e_alone})
endif()
if(e2e_alone_emulated)
  list(REMOVE_ITEM e2e_alone ${e2e_alone_emulated})
endif()
foreach(name IN LISTS e2e_alone e2e_alone_emulated)
  set_tests_properties(${name} PROPERTIES DEPENDS "${e2e_before}")
  list(APPEND e2e_before ${name})
endforeach()

foreach(name IN LISTS FB2K_E2E_NOT_YET)
  set_tests_properties(${name} PROPERTIES DISABLED TRUE)
endforeach()
