/* Preloaded into the native wineserver64 of a prefix with 32-bit Wine
 * processes under qemu-i386.
 *
 * The wineserver reads and writes its clients' memory through
 * /proc/<pid>/mem (pread/pwrite at the client's address) or ptrace peeks and
 * pokes. qemu-user keeps guest address A at host address guest_base + A, so
 * for an emulated client those reads land beside the data: ReadProcessMemory
 * fails with error 5 and so does every module snapshot. The clients run with
 * a fixed guest base (QEMU_GUEST_BASE, inherited here too); this library adds
 * it to the address of every such access, for emulated clients only: a
 * native 64-bit client of the same server is left as it is. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <unistd.h>

static unsigned long long guest_base(void) {
  static int known;
  static unsigned long long base;
  if (!known) {
    const char *text = getenv("QEMU_GUEST_BASE");
    base = text ? strtoull(text, NULL, 0) : 0;
    known = 1;
  }
  return base;
}

/* A process whose executable is qemu-i386(-static): an emulated client. */
static int is_emulated(pid_t pid) {
  char link[64], target[256];
  snprintf(link, sizeof link, "/proc/%d/exe", (int)pid);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = 0;
  const char *name = strrchr(target, '/');
  name = name ? name + 1 : target;
  return strncmp(name, "qemu-i386", 9) == 0;
}

/* The shift for an access through descriptor fd: the guest base when fd is
 * /proc/<pid>/mem of an emulated process, else 0. */
static off_t shift_of_fd(int fd) {
  if (!guest_base()) return 0;
  char link[64], target[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = 0;
  int pid = 0, end = 0;
  if (sscanf(target, "/proc/%d/mem%n", &pid, &end) != 1 || target[end] != 0) return 0;
  return is_emulated(pid) ? (off_t)guest_base() : 0;
}

#define NEXT(name) \
  static __typeof__(name) *next; \
  if (!next) next = (__typeof__(name) *)dlsym(RTLD_NEXT, #name)

ssize_t pread(int fd, void *buf, size_t count, off_t offset) {
  NEXT(pread);
  return next(fd, buf, count, offset + shift_of_fd(fd));
}

ssize_t pread64(int fd, void *buf, size_t count, off_t offset) {
  NEXT(pread64);
  return next(fd, buf, count, offset + shift_of_fd(fd));
}

ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset) {
  NEXT(pwrite);
  return next(fd, buf, count, offset + shift_of_fd(fd));
}

ssize_t pwrite64(int fd, const void *buf, size_t count, off_t offset) {
  NEXT(pwrite64);
  return next(fd, buf, count, offset + shift_of_fd(fd));
}

long ptrace(enum __ptrace_request request, ...) {
  NEXT(ptrace);
  va_list args;
  va_start(args, request);
  pid_t pid = va_arg(args, pid_t);
  void *addr = va_arg(args, void *);
  void *data = va_arg(args, void *);
  va_end(args);
  switch (request) {
    case PTRACE_PEEKTEXT:
    case PTRACE_PEEKDATA:
    case PTRACE_POKETEXT:
    case PTRACE_POKEDATA:
      if (guest_base() && is_emulated(pid)) addr = (char *)addr + guest_base();
      break;
    default:
      break;
  }
  return next(request, pid, addr, data);
}
