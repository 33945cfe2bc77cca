// Reading a scheme folder (variants/<name>/ in the repository): scheme.txt,
// description.txt, configuration/ and an optional payload.list. Paths are in
// the ANSI code page, as the program's arguments come; the names inside
// configuration/ are read in UTF-16, so the archive is the same whatever that
// code page is. The problems are UTF-8.
#pragma once
#include <string>
#include <vector>

#include "maker/scheme_texts.h"

struct SchemeFolder {
  SchemeText name;
  SchemeText description;
  std::string payload;  // the packed archive of configuration/
};

// False, with every problem found (each naming its file), when the folder
// makes no installer.
bool ReadSchemeFolder(const std::string& folder, SchemeFolder* out, std::vector<std::string>* problems);

// The whole file; false when it cannot be opened or read (the last error
// tells why).
bool ReadWholeFile(const std::string& path, std::string* data);
bool ReadWholeFile(const std::wstring& path, std::string* data);
