#include "host/text/memory.h"

#include <windows.h>

void* AllocBlock(size_t size) {
  void* block = HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
  if (!block) FatalOutOfMemory();
  return block;
}

void FreeBlock(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

void FatalOutOfMemory() {
  ExitProcess(static_cast<UINT>(-1));
}
