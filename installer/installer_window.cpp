#include "installer/installer_window.h"

namespace {
InstallerWindow g_parts;
}  // namespace

InstallerWindow& MainWindow() { return g_parts; }
