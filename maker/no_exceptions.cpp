// The maker is built without exceptions, yet libstdc++'s prebuilt throwing
// helpers and its operator new would bring the exception runtime, and with
// it winpthreads, whose GetTickCount64 does not exist on Windows XP. These
// definitions take their place: a failure that would throw ends the program,
// as an uncaught exception would. The string templates are instantiated in
// the maker's own code (_GLIBCXX_ASSERTIONS, maker/CMakeLists.txt) instead of
// coming from the library's exception-built copies.
#include <windows.h>

#include <stdlib.h>

#include <new>

namespace {

[[noreturn]] void Fail(const char* what) {
  // The texts are ASCII.
  wchar_t wide[64] = {};
  for (int i = 0; what[i] && i < 63; ++i) wide[i] = static_cast<unsigned char>(what[i]);
  MessageBoxW(nullptr, wide, L"scheme-maker", MB_OK | MB_ICONERROR);
  ExitProcess(3);
}

}  // namespace

namespace std {

void __throw_bad_alloc() { Fail("out of memory"); }
void __throw_bad_array_new_length() { Fail("out of memory"); }
void __throw_length_error(const char*) { Fail("a text grew too long"); }
void __throw_logic_error(const char*) { Fail("internal error (logic_error)"); }
void __throw_out_of_range(const char*) { Fail("internal error (out_of_range)"); }
void __throw_out_of_range_fmt(const char*, ...) { Fail("internal error (out_of_range)"); }
void __throw_invalid_argument(const char*) { Fail("internal error (invalid_argument)"); }
// A failed bounds check of _GLIBCXX_ASSERTIONS.
void __glibcxx_assert_fail(const char*, int, const char*, const char*) noexcept {
  Fail("internal error (assertion)");
}

}  // namespace std

void* operator new(size_t size) {
  void* p = malloc(size ? size : 1);
  if (!p) Fail("out of memory");
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
