// Heap blocks for texts and buffers. Running out of memory ends the process
// at once with exit code -1, without the exit hooks.
#pragma once
#include <stddef.h>

void* AllocBlock(size_t size);
void FreeBlock(void* block);
[[noreturn]] void FatalOutOfMemory();
