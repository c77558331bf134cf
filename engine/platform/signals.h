// Signal handling for the interrupt key, clean-ups before a signal ends the process, and waits
// on a descriptor that the interrupt ends.
#pragma once

#include <csignal>

// Installs handler for SIGINT with sigaction; it stays installed after each delivery.
void platform_install_sigint(void (*handler)(int));

// Runs cleanup when a signal whose default action ends the process comes (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, SIGXCPU), then lets the signal end the process as it would have.
// Every cleanup registered runs (at most 8), each once, so it must be async-signal-safe. A
// signal that something else handles or ignores when it would first be caught is left to it.
void platform_on_ending_signal(void (*cleanup)());

// While one lives, the signals that platform_on_ending_signal catches wait (blocked in the
// calling thread, the engine's only one), so that a step and the note of it that a cleanup reads
// are both done or neither; they come when the last one ends. errno is kept.
class ending_signals_held {
public:
    ending_signals_held();
    ~ending_signals_held();
    ending_signals_held(const ending_signals_held &) = delete;
    ending_signals_held &operator=(const ending_signals_held &) = delete;

private:
    sigset_t before_;
};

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
