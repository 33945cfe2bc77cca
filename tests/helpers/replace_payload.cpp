// replace_payload <installer.exe> <archive.zip>: puts the archive into the
// installer as its payload, with the archive's SHA-256 as the payload's
// digest, as scheme-maker.exe writes them. The tests make the installer of a
// damaged archive with it.
#include <windows.h>

#include <stdio.h>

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
  if (argc != 3) {
    fprintf(stderr, "usage: replace_payload <installer.exe> <archive.zip>\n");
    return 2;
  }
  std::string archive;
  if (!ReadWholeFile(argv[2], &archive)) {
    fprintf(stderr, "replace_payload: cannot read %s\n", argv[2]);
    return 1;
  }
  HANDLE update = BeginUpdateResourceA(argv[1], FALSE);
  bool ok = update && Put(update, kPayloadResource, archive) &&
            Put(update, kPayloadDigestResource, Sha256(archive));
  if (update) ok = EndUpdateResourceA(update, ok ? FALSE : TRUE) && ok;
  if (!ok) fprintf(stderr, "replace_payload: cannot update %s (error %lu)\n", argv[1], GetLastError());
  return ok ? 0 : 1;
}
