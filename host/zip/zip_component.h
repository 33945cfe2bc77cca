// The ZIP component of the main window: a non-visual object that owns a
// hidden child window and unpacks archives into a folder.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "host/text/text.h"
#include "host/zip/zip_file_steps.h"

struct ArchiveOrigin;

class ZIP压缩 {
 public:
  // The progress event: percent of entries handled; false asks to stop.
  using ProgressHandler = bool (*)(void* context, int32_t percent);

  // Creates the component's hidden child window (never shown).
  bool Create(HWND parent, int left, int top, int width, int height);
  HWND Window() const { return window_; }
  void SetProgressHandler(ProgressHandler handler, void* context) {
    handler_ = handler;
    context_ = context;
  }
  // The steps that write each extracted file (the system's unless a test
  // sets others); they must outlive the extractions.
  void SetFileSteps(const ZipFileSteps& steps) { fileSteps_ = &steps; }
  // 1: every entry that the central directory holds was written whole and
  // matching its CRC-32 (or a handler stopped the walk); 0: failure, and
  // nothing is written when an entry's information cannot be read or an
  // entry would be unsafe; -1: refused before any work (no archive, empty
  // destDir).
  int32_t ExtractZip(TextRef archivePath, TextRef destDir);
  // The same for an archive in memory; an empty one is refused (-1).
  int32_t ExtractZip(ByteView archive, TextRef destDir);

 private:
  int32_t Extract(const ArchiveOrigin& origin, TextRef destDir);

  HWND window_ = nullptr;
  ProgressHandler handler_ = nullptr;
  void* context_ = nullptr;
  const ZipFileSteps* fileSteps_ = nullptr;  // the system's
};
