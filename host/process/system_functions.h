// Functions of Windows versions after XP, looked up when first needed: an
// import of one would stop the program at load on Windows XP.
#pragma once
#include <windows.h>

// The exported function `name` of kernel32.dll as a `Function` pointer, or
// null where this Windows lacks it.
template <typename Function>
Function Kernel32Function(const char* name) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  FARPROC found = kernel32 ? GetProcAddress(kernel32, name) : nullptr;
  // Through void(*)(): the one pointer type GCC lets any function pointer
  // become without a cast-function-type warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}
