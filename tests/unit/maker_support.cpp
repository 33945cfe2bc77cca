#include "maker_support.h"

#include <wincrypt.h>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/processes.h"
#include "support/scratch.h"
#include "test_paths.h"

std::string MakerTwin() { return std::string(FB2K_DIST_DIR) + "\\scheme-maker.exe"; }

std::string ShippedMaker() { return std::string(FB2K_DIST32_DIR) + "\\scheme-maker.exe"; }

namespace {

std::string KeyText(LPCSTR key) {
  if (IS_INTRESOURCE(key)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(key));
  return key;
}

struct Enumeration {
  HMODULE module;
  std::vector<Resource>* found;
  LPCSTR type;
  LPCSTR name;
};

BOOL CALLBACK OnLanguage(HMODULE module, LPCSTR type, LPCSTR name, WORD language, LONG_PTR param) {
  auto* e = reinterpret_cast<Enumeration*>(param);
  HRSRC found = FindResourceExA(module, type, name, language);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  Resource r{KeyText(type), KeyText(name), language, data ? std::string(data, SizeofResource(module, found)) : ""};
  e->found->push_back(r);
  return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  return EnumResourceLanguagesA(module, type, name, OnLanguage, param) || TRUE;
}

BOOL CALLBACK OnType(HMODULE module, LPSTR type, LONG_PTR param) {
  return EnumResourceNamesA(module, type, OnName, param) || TRUE;
}

}  // namespace

std::vector<Resource> AllResources(const std::string& exe) {
  std::vector<Resource> found;
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    ADD_FAILURE() << "cannot load " << exe << " (error " << GetLastError() << ")";
    return found;
  }
  Enumeration e{module, &found, nullptr, nullptr};
  EnumResourceTypesA(module, OnType, reinterpret_cast<LONG_PTR>(&e));
  FreeLibrary(module);
  return found;
}

bool FindResourceData(const std::vector<Resource>& all, const std::string& type, const std::string& name,
                      std::string* data) {
  for (const Resource& r : all) {
    if (r.type == type && lstrcmpiA(r.name.c_str(), name.c_str()) == 0) {
      *data = r.data;
      return true;
    }
  }
  return false;
}

MakerRun RunMaker(const std::vector<std::string>& arguments, const std::string& maker) {
  MakerRun run;
  ScratchFolder streams;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  std::string outPath = streams / "out.txt", errPath = streams / "err.txt";
  HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  std::string line = "\"" + maker + "\"";
  for (const std::string& a : arguments) line += " \"" + a + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  if (CreateProcessRetryingSetup(maker.c_str(), line, TRUE, 0, nullptr, &startup, &process)) {
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "the maker did not end";
      TerminateProcess(process.hProcess, 99);
    }
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    ADD_FAILURE() << "cannot start " << maker << " (error " << GetLastError() << ")";
  }
  CloseHandle(out);
  CloseHandle(err);
  run.out = ReadWholeFile(outPath);
  run.err = ReadWholeFile(errPath);
  return run;
}

void MakeGoodScheme(const std::string& folder) {
  ASSERT_TRUE(EnsureFolder(folder + "\\configuration"));
  ASSERT_TRUE(MakeFile(folder + "\\scheme.txt", "Good\n"));
  ASSERT_TRUE(MakeFile(folder + "\\description.txt", "A good scheme.\nSecond line.\n"));
  ASSERT_TRUE(MakeFile(folder + "\\configuration\\Core.cfg", std::string(300, 'c')));
  ASSERT_TRUE(MakeFile(folder + "\\configuration\\b.cfg", "b"));
  ASSERT_TRUE(MakeFile(folder + "\\payload.list", "time 2014-05-17 20:31:44\ndeflate Core.cfg\nstored b.cfg\n"));
}

std::string Sha256Of(const std::string& bytes) {
  std::string digest;
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  BYTE value[32];
  DWORD size = sizeof value;
  if (CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
    if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
      if (CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0) &&
          CryptGetHashParam(hash, HP_HASHVAL, value, &size, 0))
        digest.assign(reinterpret_cast<const char*>(value), size);
      CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
  }
  return digest;
}
