// The build's scheme: its name, the description that the window shows and the
// archive of its configuration folder. Fixed when the program is built.
#pragma once
#include "host/text.h"

extern const char kVariantSchemeName[];
extern const char kVariantDescription[];  // CR LF line breaks

// The payload archive, as the executable carries it.
ByteView VariantPayload();
// The payload is what the build packed: its SHA-256 digest equals the one
// the executable carries beside it. A damaged download or a spoiled
// resource fails here, before anything is touched.
bool VariantPayloadIsIntact();
