// Which folder entries are links. Only name-surrogate reparse points
// (symbolic links, junctions, mount points) stand for another name; other
// reparse points (deduplicated files, cloud placeholders, ...) hold their own
// data and are ordinary files and folders for removal and copying. Every
// host operation that walks folders decides here.
#pragma once
#include <windows.h>

// The attributes of an entry and the reparse tag that came with them.
struct EntryAttributes {
  DWORD attributes;  // INVALID_FILE_ATTRIBUTES when nothing is there
  DWORD reparseTag;  // 0 when no tag was reported
};

// A reparse point whose tag is a name surrogate, or whose tag is not known
// (0: Wine reports none for Unix links, and no Windows reparse point carries
// it), is a link: nothing goes through what cannot be told apart.
bool IsLinkEntry(DWORD attributes, DWORD reparseTag);
inline bool IsLinkEntry(const EntryAttributes& entry) {
  return IsLinkEntry(entry.attributes, entry.reparseTag);
}
// An entry of a folder listing: Windows gives the tag of a reparse point in
// dwReserved0. Wine 8 never writes that field, so the find data must be
// zeroed before FindFirstFile: the tag then reads as not reported.
EntryAttributes ListedAttributes(const WIN32_FIND_DATAA& found);
// The entry at `path` as its folder lists it; where it cannot be listed (a
// root, a path ending with a backslash) its attributes without a tag.
EntryAttributes ReadEntryAttributes(const char* path);
