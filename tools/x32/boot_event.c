/* A 32-bit Windows program that holds its prefix's boot event open for as
 * long as it runs (scripts/lib/x32-session.sh starts one in each emulated
 * prefix once the prefix is made, and the session's end ends it).
 *
 * Every Wine process started from Linux opens \KernelObjects\__wineboot_event
 * first: where there is none, it creates it and runs wineboot --init, and
 * every other such process waits up to five minutes for that boot. The event
 * lives only as long as a process holds it: after a boot that is
 * services.exe, which inherits it. Under qemu services.exe crashes now and
 * then, and the session ends the boot's leftovers; either way the next
 * program would boot the prefix again, unwatched, in the middle of the
 * tests, and such a boot has hung there as it hangs in half the emulated
 * boots under load. Held here, the event stays, and the prefix is booted
 * once, by the watched wineboot.
 *
 * It prints "holding the boot event" once it does, or why it cannot, and
 * exits 1 then. */
#include <stdio.h>
#include <windows.h>
#include <winternl.h>

NTSTATUS NTAPI NtOpenEvent(PHANDLE event, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes);

int main(void) {
  UNICODE_STRING name;
  OBJECT_ATTRIBUTES attributes;
  HANDLE event = NULL;
  NTSTATUS status;

  RtlInitUnicodeString(&name, L"\\KernelObjects\\__wineboot_event");
  InitializeObjectAttributes(&attributes, &name, 0, NULL, NULL);
  status = NtOpenEvent(&event, SYNCHRONIZE, &attributes);
  if (status != 0) {
    printf("no boot event (status 0x%08lx)\n", (unsigned long)status);
    return 1;
  }
  /* This program's own start waited for the boot; it is over by now. */
  if (WaitForSingleObject(event, 0) != WAIT_OBJECT_0) {
    printf("the boot event is not set\n");
    return 1;
  }
  printf("holding the boot event\n");
  fflush(stdout);
  for (;;) Sleep(INFINITE);
}
