// The start and end of a program on the host services, each run in a process
// of its own (tests/helpers/hostprobe.cpp) whose report file and exit code
// are read here.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "support/cp936.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/scratch.h"
#include "test_paths.h"

namespace {

const char kProbe[] = FB2K_HELPERS_DIR "\\hostprobe.exe";
constexpr DWORD kRunMs = 30000;

struct ProbeRun {
  DWORD exitCode = 0xDEADBEEF;
  std::string report;
  bool reportFound = false;
};

ProbeRun RunProbe(const std::string& exe, const std::vector<std::string>& arguments, const std::string& report,
             const char* folder) {
  ProbeRun run;
  ChildProcesses children;
  HANDLE process = children.Start(exe, arguments, folder);
  EXPECT_NE(nullptr, process) << exe << ": " << GetLastError();
  if (!process) return run;
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, kRunMs)) << exe << " does not end";
  GetExitCodeProcess(process, &run.exitCode);
  run.report = ReadWholeFile(report, &run.reportFound);
  return run;
}

// Started from another folder, the program finds its own name and makes its
// own folder the current one, also when a double-byte character of the path
// ends with the byte of a backslash.
TEST(InitHostServices, RecordsTheNameAndMovesToTheExecutablesFolder) {
  const std::string x = CharWithTrailBackslash();
  ASSERT_EQ(2u, x.size());
  ScratchFolder scratch;
  const struct {
    std::string folder;  // relative to the scratch folder
    std::string name;
  } cases[] = {
      {"plain", "hostprobe.exe"},
      {x, "hostprobe.exe"},
      {"dbcs" + x, x + "probe.exe"},
      {"a" + x + "b", "x" + x + ".exe"},
      {x + x, x + ".exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + "\\" + c.name);
    std::string folder = scratch / c.folder;
    ASSERT_TRUE(MakeFolder(folder));
    std::string exe = folder + "\\" + c.name;
    ASSERT_TRUE(CopyFileA(kProbe, exe.c_str(), TRUE));
    std::string report = scratch / (c.folder + ".report");
    ProbeRun run = RunProbe(exe, {"where", report}, report, "C:\\windows");
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(c.name + "\n" + folder + "\n", run.report);
  }
}

// At the root of a drive the current directory is the root itself, not the
// drive's current folder.
TEST(InitHostServices, ExecutableAtTheRootOfADrive) {
  ScratchFolder scratch;
  const std::string exe = "C:\\host-probe-root.exe";
  ASSERT_TRUE(CopyFileA(kProbe, exe.c_str(), FALSE));
  std::string report = scratch / "report";
  ProbeRun run = RunProbe(exe, {"where", report}, report, "C:\\windows");
  DeleteFileA(exe.c_str());
  EXPECT_EQ(0u, run.exitCode);
  EXPECT_EQ("host-probe-root.exe\nC:\\\n", run.report);
}

// The windows are gone before the hooks run; each hook runs once, in the
// order of registration; the exit code is the one given.
TEST(ExitProgram, TakesTheWindowsDownThenRunsTheHooksOnce) {
  ScratchFolder scratch;
  for (int code : {0, 7, -5}) {
    SCOPED_TRACE(code);
    std::string report = scratch / ("exit" + std::to_string(code));
    ProbeRun run = RunProbe(kProbe, {"exit", report, std::to_string(code)}, report, nullptr);
    EXPECT_EQ(static_cast<DWORD>(code), run.exitCode);
    EXPECT_EQ("destroyed\nA no window\nB no window\n", run.report);
  }
}

// Exhausted memory ends the process at once with -1; no hook runs.
TEST(AllocBlock, AnImpossibleSizeEndsTheProcessWithoutHooks) {
  ScratchFolder scratch;
  std::string report = scratch / "oom";
  ProbeRun run = RunProbe(kProbe, {"oom", report}, report, nullptr);
  EXPECT_EQ(static_cast<DWORD>(-1), run.exitCode);
  EXPECT_FALSE(run.reportFound) << run.report;
}

// Where Windows lacks SetDefaultDllDirectories, a DLL loaded by bare name is
// looked for beside the program first. Loaded by path at the start, the
// system's DLL is found loaded instead, and one planted beside the program
// never runs. WINEDLLOVERRIDES=<name>=n,b makes Wine look beside the program
// first, as Windows does for DLLs that are not known DLLs; the probe does not
// narrow its own DLL search, so without the loads by path the planted file
// runs (the control).
TEST(LoadSystemDllsByPath, ADllPlantedBesideTheProgramIsNotLoadedByName) {
  ScratchFolder scratch;
  // Those of the list that Wine has in its system folder and does not load
  // at every program's start already.
  const char* const names[] = {"dwmapi", "userenv", "msctf", "propsys"};
  const std::string probe = scratch / "hostprobe.exe";
  ASSERT_TRUE(CopyFileA(kProbe, probe.c_str(), FALSE));
  std::string overrides;
  for (const char* name : names) {
    ASSERT_TRUE(CopyFileA(FB2K_HELPERS_DIR "\\planted.dll", (scratch / name + ".dll").c_str(), FALSE));
    overrides += std::string(overrides.empty() ? "" : ",") + name;
  }
  ASSERT_TRUE(SetEnvironmentVariableA("WINEDLLOVERRIDES", (overrides + "=n,b").c_str()));
  for (const char* name : names) {
    for (bool preloaded : {false, true}) {
      SCOPED_TRACE(std::string(name) + (preloaded ? ", loaded by path first" : ", control"));
      const std::string marker = scratch / name + ".dll.loaded";
      DeleteFileA(marker.c_str());
      std::vector<std::string> arguments = {"dll", scratch / "report", std::string(name) + ".dll"};
      if (preloaded) arguments.push_back("preloaded");
      ProbeRun run = RunProbe(probe, arguments, scratch / "report", nullptr);
      EXPECT_EQ(0u, run.exitCode);
      EXPECT_EQ(!preloaded, Exists(marker)) << "the planted DLL ran";
    }
  }
  SetEnvironmentVariableA("WINEDLLOVERRIDES", nullptr);
}

}  // namespace
