#include "installer/install_scheme.h"

void InstallScheme() {}
