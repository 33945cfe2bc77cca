// The version an executable file records in its version information, read as
// data: nothing of the file is run, and no DLL is loaded from its folder.
#pragma once
#include <stdint.h>

#include "host/text/text.h"

// The file version's most significant 32 bits (major << 16 | minor) from a
// version-information block (the VS_VERSION_INFO resource); false when the
// block is not one or carries no fixed part.
bool ParseFileVersion(ByteView block, uint32_t* versionMs);
// The major file version of the executable at `path`; 0 when it has no
// version information or the file cannot be read.
int ExecutableMajorVersion(TextRef path);
