// The scheme that this installer carries: its name, the description that the
// window shows and the archive of its configuration folder, read from the
// executable's own resources (installer/variant_resources.h). Nothing of it
// comes from outside the executable.
#pragma once
#include "host/text/text.h"

// Code page 936; absent when the executable carries no scheme.
Text VariantSchemeName();
// CR LF line breaks; absent when the executable carries no scheme.
Text VariantDescription();
// The scheme's global hotkeys (the resource HOTKEYS, as the maker writes
// it); empty when the scheme declares none.
ByteView VariantHotkeys();
// The payload archive, as the executable carries it; empty when it has none.
ByteView VariantPayload();
// The payload is what the maker packed: its SHA-256 digest equals the one
// the executable carries beside it. A damaged download or a spoiled
// resource fails here, before anything is touched.
bool VariantPayloadIsIntact();
