// Runs while the main window is still hidden: sets the caption, keeps a second
// installer out, requires a running player and finds its profile folder.
#pragma once
#include "host/text.h"

void OnWindowCreated();
// True only when PathIsDirectoryW reports FILE_ATTRIBUTE_DIRECTORY.
bool IsDirectory(TextRef path);
