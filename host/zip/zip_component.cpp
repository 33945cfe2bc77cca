#include "host/zip/zip_component.h"

#include "host/files/file_calls.h"
#include "host/zip/zip_paths.h"
#include "host/zip/zip_reader.h"

namespace {

// State of one ExtractZip call; nothing of it outlives the call.
struct Progress {
  int32_t total = 0;
  int32_t done = 0;
  bool stopRequested = false;
};

int32_t Percent(const Progress& progress) {
  if (progress.total <= 0) return 100;
  // Rounded to double at each step (x87 would otherwise keep 80 bits), so
  // that 29 of 50 gives 57 on every target.
  volatile double share = static_cast<double>(progress.done) / progress.total;
  volatile double percent = share * 100.0;
  return static_cast<int32_t>(percent);
}

}  // namespace

bool ZIP压缩::Create(HWND parent, int left, int top, int width, int height) {
  window_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, left, top,
                            width, height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  return window_ != nullptr;
}

int32_t ZIP压缩::ExtractZip(TextRef archivePath, TextRef destDir) {
  return Extract(ArchiveOrigin::File(archivePath), destDir);
}

int32_t ZIP压缩::ExtractZip(ByteView archive, TextRef destDir) {
  return Extract(ArchiveOrigin::Memory(archive), destDir);
}

int32_t ZIP压缩::Extract(const ArchiveOrigin& origin, TextRef destDir) {
  Progress progress;
  auto raise = [&] {
    if (!handler_ || !IsWindow(window_)) return;
    bool goOn = handler_(context_, Percent(progress));
    if (!goOn && IsWindow(window_)) progress.stopRequested = true;
  };

  ZipReader* reader = nullptr;
  int32_t result = 1;
  const bool present = origin.path ? TextLength(origin.path) > 0 && PathExists(origin.path)
                                  : origin.bytes.size > 0;
  if (!present || TextLength(destDir) == 0) {
    result = -1;
  } else if (!PathExists(destDir) && !EnsureDirectoryLevels(destDir)) {
    result = 0;
  } else if (!(origin.path ? IsZipHead(origin.path) : IsZipHead(origin.bytes))) {
    result = 0;
  } else if (!(reader = OpenZipReader(origin, destDir,
                                      fileSteps_ ? *fileSteps_ : SystemZipFileSteps()))) {
    result = 0;
  } else if ((progress.total = CountEntries(reader)) < 0) {
    // No structure, or an entry that must not be written: nothing is.
    progress.total = 0;
    result = 0;
  } else {
    // The count has read every entry; one that cannot be read again now is
    // a failure, not the end of the walk.
    for (int32_t index = 0; index < progress.total; ++index) {
      const ZipEntryInfo* info = GetEntryInfo(reader, index);
      if (!info) {
        result = 0;
        break;
      }
      Text path = EntryPath(destDir, info->name);
      // A folder entry too: every folder on the way is made and held.
      if (!ExtractEntryToFile(reader, index, path)) {
        result = 0;
        break;
      }
      if (!IsDirectoryEntry(*info)) SetFileAttributes936(path.Ptr(), FILE_ATTRIBUTE_NORMAL);
      progress.done = index;
      raise();
      if (progress.stopRequested) {
        CloseZipReader(reader);
        return 1;
      }
    }
  }

  progress.done = progress.total;
  raise();
  CloseZipReader(reader);
  return result;
}
