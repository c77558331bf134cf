#include "platform/signals.h"

#include <poll.h>

#include <cerrno>
#include <csignal>

void platform_install_sigint(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

void platform_ignore_file_size_signal() {
    struct sigaction old {};
    if (sigaction(SIGXFSZ, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

wait_outcome platform_wait_for_descriptor(int fd, bool for_writing, volatile int *interrupt_flag) {
    sigset_t interrupt, before;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_BLOCK, &interrupt, &before);
    wait_outcome outcome = wait_outcome::failed;
    for (;;) {
        if (*interrupt_flag) {
            outcome = wait_outcome::interrupted;
            break;
        }
        pollfd p{fd, static_cast<short>(for_writing ? POLLOUT : POLLIN), 0};
        const int ready = ppoll(&p, 1, nullptr, &before);  // SIGINT comes in only during the wait
        if (ready > 0) {
            outcome = wait_outcome::ready;
            break;
        }
        if (ready < 0 && errno != EINTR) break;
    }
    const int saved_errno = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = saved_errno;
    return outcome;
}
