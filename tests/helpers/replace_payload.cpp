// replace_payload [--keep-digest] <installer.exe> <archive.zip>: puts the
// archive into the installer as its payload, with the archive's SHA-256 as
// the payload's digest, as scheme-maker.exe writes them (--keep-digest: the
// digest stays, as for a payload spoiled after the installer was made). The
// tests make the installers of damaged archives with it.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "installer/variant_resources.h"
#include "maker/scheme_folder.h"
#include "maker/stamp.h"

namespace {

bool Put(HANDLE update, const char* name, const std::string& data) {
  return UpdateResourceA(update, MAKEINTRESOURCEA(10), name, kResourceLanguage, const_cast<char*>(data.data()),
                         static_cast<DWORD>(data.size()));
}

}  // namespace

int main(int argc, char** argv) {
  bool keepDigest = argc == 4 && strcmp(argv[1], "--keep-digest") == 0;
  if (argc != (keepDigest ? 4 : 3)) {
    fprintf(stderr, "usage: replace_payload [--keep-digest] <installer.exe> <archive.zip>\n");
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
  bool ok = update && Put(update, kPayloadResource, archive) &&
            (keepDigest || Put(update, kPayloadDigestResource, Sha256(archive)));
  if (update) ok = EndUpdateResourceA(update, ok ? FALSE : TRUE) && ok;
  if (!ok) fprintf(stderr, "replace_payload: cannot update %s (error %lu)\n", installer, GetLastError());
  return ok ? 0 : 1;
}
