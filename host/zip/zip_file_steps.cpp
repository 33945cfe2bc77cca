#include "host/zip/zip_file_steps.h"

#include "host/files/file_calls.h"

namespace {

// A new file only: never over one that is there, nor through a link in its
// place.
HANDLE Create(const char* path, DWORD attributes) {
  return CreateFile936(path, GENERIC_WRITE, 0, CREATE_NEW, attributes);
}

bool Write(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

bool Flush(HANDLE file) { return FlushFileBuffers(file) != FALSE; }

void Close(HANDLE file) { CloseHandle(file); }

}  // namespace

const ZipFileSteps& SystemZipFileSteps() {
  static const ZipFileSteps steps = {Create, Write, Flush, Close};
  return steps;
}
