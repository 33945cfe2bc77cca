// Deleting a file, writing a file in one piece. Folders are removed by
// DeleteTreeEntirely (host/files/file_tree.h).
#pragma once
#include <initializer_list>

#include "host/text/text.h"

bool DeleteFileAt(TextRef path);
// Creates or truncates the file and writes the values in order; true when the
// file was created and every byte written.
bool WriteBytesToFile(TextRef path, std::initializer_list<ByteView> values);
