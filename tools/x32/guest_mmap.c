/* Preloaded into every 32-bit Wine process that runs under qemu-i386
 * (QEMU_SET_ENV=LD_PRELOAD=...), never into a native program.
 *
 * qemu-user 7.2 treats MAP_FIXED_NOREPLACE as a hint: where the address is
 * taken it maps elsewhere instead of failing. Wine's address-space
 * reservation then sees a wrong address, unmaps it and tries again with each
 * half of the range, down to 64 KiB: some 70,000 emulated mmap calls, 50-80 s
 * before every 32-bit Wine process starts. Those reservation probes gain
 * nothing under qemu, which keeps the guest's 4 GiB to itself anyway, so they
 * fail here at once with EEXIST, as the kernel answers a taken range.
 * Every other call goes to the C library's mmap.
 *
 * Built with gcc -m32 -nostdlib -shared: no i386 headers or libraries are
 * needed, so the few constants of the i386 ABI are spelled out below. */

typedef unsigned int size_t;
typedef long off_t;
typedef long long off64_t;

#define PROT_NONE 0
#define MAP_NORESERVE 0x4000
#define MAP_FIXED_NOREPLACE 0x100000
#define EEXIST 17
#define MAP_FAILED ((void *)-1)
#define RTLD_NEXT ((void *)-1)

extern int *__errno_location(void);
extern void *dlsym(void *handle, const char *name);

typedef void *(*mmap_fn)(void *, size_t, int, int, int, off_t);
typedef void *(*mmap64_fn)(void *, size_t, int, int, int, off64_t);

static int is_reservation_probe(int prot, int flags) {
  const int probe = MAP_NORESERVE | MAP_FIXED_NOREPLACE;
  return prot == PROT_NONE && (flags & probe) == probe;
}

static void *refuse(void) {
  *__errno_location() = EEXIST;
  return MAP_FAILED;
}

void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
  static mmap_fn next;
  if (is_reservation_probe(prot, flags)) return refuse();
  if (!next) next = (mmap_fn)dlsym(RTLD_NEXT, "mmap");
  return next(addr, length, prot, flags, fd, offset);
}

void *mmap64(void *addr, size_t length, int prot, int flags, int fd, off64_t offset) {
  static mmap64_fn next;
  if (is_reservation_probe(prot, flags)) return refuse();
  if (!next) next = (mmap64_fn)dlsym(RTLD_NEXT, "mmap64");
  return next(addr, length, prot, flags, fd, offset);
}
