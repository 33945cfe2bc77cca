// The Install button: replaces the player's configuration folder with the
// scheme's archive, reports the outcome and ends the program.
#pragma once

[[noreturn]] void InstallScheme();
