// Whether an extraction put the whole archive on disk, read back from the
// disk: a check that does not rest on the extraction's own reading of the
// data, made before anything is let go on the strength of its answer.
#pragma once
#include "host/text/text.h"

// True when the archive's central directory can be read to its last record,
// every folder entry is a folder under destDir, and every file entry is a
// file there with the recorded size and CRC-32.
bool ExtractedFilesMatch(TextRef archivePath, TextRef destDir);
// The same for an archive in memory.
bool ExtractedFilesMatch(ByteView archive, TextRef destDir);
