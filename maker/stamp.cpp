#include "maker/stamp.h"

#include <windows.h>

#include "installer/variant_resources.h"
#include "maker/system_error.h"
#include "winutil/hex_digest.h"

namespace {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() {
    if (!path_.empty()) DeleteFileA(path_.c_str());
  }
  // A new empty file with a unique name in the folder.
  bool Create(const std::string& folder) {
    char name[MAX_PATH];
    if (!GetTempFileNameA(folder.c_str(), "smk", 0, name)) return false;
    path_ = name;
    return true;
  }
  const std::string& Path() const { return path_; }
  // The file has been moved into place; nothing is left to delete.
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  DWORD error = GetLastError();
  ok = CloseHandle(file) && ok;
  if (!ok && error) SetLastError(error);
  return ok;
}

bool UpdateRcData(HANDLE update, const char* name, const std::string& data) {
  return UpdateResourceA(update, MAKEINTRESOURCEA(10), name, kResourceLanguage, const_cast<char*>(data.data()),
                         static_cast<DWORD>(data.size()));  // RT_RCDATA
}

bool AddResources(const std::string& path, const InstallerResources& r, const std::string& digest) {
  HANDLE update = BeginUpdateResourceA(path.c_str(), FALSE);
  if (!update) return false;
  bool ok = UpdateRcData(update, kSchemeNameResource, r.schemeName) &&
            UpdateRcData(update, kDescriptionResource, r.description) &&
            UpdateRcData(update, kPayloadResource, r.payload) &&
            UpdateRcData(update, kPayloadDigestResource, digest) &&
            UpdateResourceA(update, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), kResourceLanguage,
                            const_cast<char*>(r.versionInfo.data()),
                            static_cast<DWORD>(r.versionInfo.size()));  // RT_VERSION
  DWORD error = GetLastError();
  // Discards the changes when one of them failed.
  ok = EndUpdateResourceA(update, ok ? FALSE : TRUE) && ok;
  if (!ok && error) SetLastError(error);
  return ok;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

}  // namespace

std::string Sha256(const std::string& data) {
  uint8_t digest[kSha256Length];
  if (!Sha256Digest(ByteView(data.data(), static_cast<uint32_t>(data.size())), digest)) return std::string();
  return std::string(reinterpret_cast<const char*>(digest), kSha256Length);
}

std::string WriteInstaller(const std::string& generic, const InstallerResources& resources,
                           const std::string& outputPath) {
  std::string digest = Sha256(resources.payload);
  if (digest.size() != kSha256Length) return "the SHA-256 digest of the archive failed: " + SystemError();
  TemporaryFile temp;
  if (!temp.Create(FolderOf(outputPath))) return "cannot write there: " + SystemError();
  if (!WriteWholeFile(temp.Path(), generic)) return "cannot write there: " + SystemError();
  if (!AddResources(temp.Path(), resources, digest)) return "cannot add the scheme's resources: " + SystemError();
  if (!MoveFileExA(temp.Path().c_str(), outputPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return "cannot write there: " + SystemError();
  temp.Release();
  return std::string();
}
