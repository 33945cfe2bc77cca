// replace_payload [--keep-digest | --no-digest | --short-digest] <installer.exe> <archive.zip>:
// puts the archive into the installer as its payload, with the archive's
// SHA-256 as the payload's digest, as scheme-maker.exe writes them. The
// tests make the installers of damaged archives with it.
//   --keep-digest   the digest stays, as for a payload spoiled after the
//                   installer was made
//   --no-digest     the installer carries no digest at all
//   --short-digest  the digest lacks its last byte
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "installer/variant_resources.h"
#include "maker/scheme_folder.h"
#include "maker/stamp.h"

namespace {

bool Put(HANDLE update, const char* name, const std::string& data) {
  return UpdateResourceA(update, MAKEINTRESOURCEA(10), name, kResourceLanguage, const_cast<char*>(data.data()),
                         static_cast<DWORD>(data.size()));
}

// A resource's type or name: a number, or a text kept here.
struct ResourceId {
  explicit ResourceId(const char* id)
      : number(IS_INTRESOURCE(id) ? reinterpret_cast<uintptr_t>(id) : 0), text(number ? "" : id) {}
  const char* Get() const { return number ? MAKEINTRESOURCEA(number) : text.c_str(); }
  uintptr_t number;
  std::string text;
};

struct Resource {
  ResourceId type, name;
  WORD language;
  std::string data;
};

BOOL CALLBACK AddLanguage(HMODULE image, const char* type, const char* name, WORD language, LONG_PTR list) {
  HRSRC found = FindResourceExA(image, type, name, language);
  HGLOBAL loaded = found ? LoadResource(image, found) : nullptr;
  const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!data) return FALSE;
  reinterpret_cast<std::vector<Resource>*>(list)->push_back(
      {ResourceId(type), ResourceId(name), language, std::string(data, SizeofResource(image, found))});
  return TRUE;
}
BOOL CALLBACK AddName(HMODULE image, const char* type, char* name, LONG_PTR list) {
  return EnumResourceLanguagesA(image, type, name, AddLanguage, list);
}
BOOL CALLBACK AddType(HMODULE image, char* type, LONG_PTR list) {
  return EnumResourceNamesA(image, type, AddName, list);
}

// Every resource of the executable, read as data.
bool ReadResources(const char* path, std::vector<Resource>* resources) {
  HMODULE image = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!image) return false;
  bool ok = EnumResourceTypesA(image, AddType, reinterpret_cast<LONG_PTR>(resources)) != 0;
  FreeLibrary(image);
  return ok;
}

// Writes the resources anew without the digest. Deleting one resource
// through UpdateResourceA (no data, size 0) leaves it in place under Wine,
// so everything else is written again into an emptied resource section.
bool DropDigest(const char* installer) {
  std::vector<Resource> resources;
  if (!ReadResources(installer, &resources)) return false;
  HANDLE update = BeginUpdateResourceA(installer, TRUE);
  bool ok = update != nullptr;
  for (const Resource& r : resources) {
    if (!ok) break;
    if (r.type.number == 10 && r.name.text == kPayloadDigestResource) continue;
    ok = UpdateResourceA(update, r.type.Get(), r.name.Get(), r.language, const_cast<char*>(r.data.data()),
                         static_cast<DWORD>(r.data.size())) != 0;
  }
  if (update) ok = EndUpdateResourceA(update, ok ? FALSE : TRUE) && ok;
  return ok;
}

enum class Digest { kOfArchive, kKept, kNone, kShort };

}  // namespace

int main(int argc, char** argv) {
  Digest digest = Digest::kOfArchive;
  if (argc == 4 && strcmp(argv[1], "--keep-digest") == 0) digest = Digest::kKept;
  if (argc == 4 && strcmp(argv[1], "--no-digest") == 0) digest = Digest::kNone;
  if (argc == 4 && strcmp(argv[1], "--short-digest") == 0) digest = Digest::kShort;
  if (argc != (digest == Digest::kOfArchive ? 3 : 4)) {
    fprintf(stderr,
            "usage: replace_payload [--keep-digest | --no-digest | --short-digest] <installer.exe> "
            "<archive.zip>\n");
    return 2;
  }
  const char* installer = argv[argc - 2];
  const char* archivePath = argv[argc - 1];
  std::string archive;
  if (!ReadWholeFile(archivePath, &archive)) {
    fprintf(stderr, "replace_payload: cannot read %s\n", archivePath);
    return 1;
  }
  HANDLE update = BeginUpdateResourceA(installer, FALSE);
  bool ok = update && Put(update, kPayloadResource, archive);
  if (ok && digest == Digest::kOfArchive) ok = Put(update, kPayloadDigestResource, Sha256(archive));
  if (ok && digest == Digest::kShort) {
    std::string whole = Sha256(archive);
    ok = Put(update, kPayloadDigestResource, whole.substr(0, whole.size() - 1));
  }
  if (update) ok = EndUpdateResourceA(update, ok ? FALSE : TRUE) && ok;
  if (ok && digest == Digest::kNone) ok = DropDigest(installer);
  if (!ok) fprintf(stderr, "replace_payload: cannot update %s (error %lu)\n", installer, GetLastError());
  return ok ? 0 : 1;
}
