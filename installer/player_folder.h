// The folder of a portable player, from the path of its running executable.
#pragma once
#include "host/text.h"

// The path without its last 15 bytes ("\foobar2000.exe"), or an empty text
// when the path does not end with that name (compared without regard to
// case): a path that is empty, too short, or names another program must
// never become the folder to install into.
Text PlayerFolderFromImagePath(TextRef imagePath);
