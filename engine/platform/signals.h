// Signal handling for the interrupt key, and waits on a descriptor that the interrupt ends.
#pragma once

// Installs handler for SIGINT with sigaction; it stays installed after each delivery.
void platform_install_sigint(void (*handler)(int));

// A write past the file-size limit (ulimit -f) fails with EFBIG, which its caller reports,
// instead of ending the process with SIGXFSZ; a signal already ignored or handled stays so.
void platform_ignore_file_size_signal();

// What a wait on a descriptor came to.
enum class wait_outcome { ready, interrupted, failed };
// Waits until fd can be read (or written, with for_writing), or until the SIGINT handler has set
// *interrupt_flag. The flag is tested with SIGINT blocked and the wait lets it in again, so an
// interrupt that comes just before the wait ends it too. An error or hang-up on fd counts as
// ready: the call that follows reports it.
wait_outcome platform_wait_for_descriptor(int fd, bool for_writing, volatile int *interrupt_flag);
