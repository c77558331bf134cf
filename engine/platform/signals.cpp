#include "platform/signals.h"

#include <poll.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXCPU};

// The clean-ups to run before an ending signal ends the process, kept where a handler may read
// them: a slot is taken when its function is set, and the count grows after that.
constexpr int CLEANUP_SLOTS = 8;
std::atomic<void (*)()> cleanups[CLEANUP_SLOTS];
std::atomic<int> cleanup_count{0};

sigset_t ending_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : ENDING_SIGNALS) sigaddset(&set, signal_number);
    return set;
}

extern "C" void on_ending_signal(int signal_number) {
    const int saved = errno;
    const int count = cleanup_count.load();
    for (int i = 0; i < count; ++i)
        if (void (*cleanup)() = cleanups[i].load()) cleanup();
    errno = saved;
    // The action is the default again (SA_RESETHAND): once the handler returns, the signal
    // raised here ends the process as it would have.
    ::raise(signal_number);
}

// The handler goes only where the signal would end the process as it stands. The other
// ending signals wait while it runs, so that the clean-ups run once.
void install_ending_handlers() {
    for (int signal_number : ENDING_SIGNALS) {
        struct sigaction old {};
        if (sigaction(signal_number, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
            old.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = on_ending_signal;
        action.sa_mask = ending_signal_set();
        action.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace

void platform_on_ending_signal(void (*cleanup)()) {
    static const bool installed = [] {
        install_ending_handlers();
        return true;
    }();
    (void)installed;
    const int count = cleanup_count.load();
    for (int i = 0; i < count; ++i)
        if (cleanups[i].load() == cleanup) return;
    if (count == CLEANUP_SLOTS) return;
    cleanups[count].store(cleanup);
    cleanup_count.store(count + 1);
}

ending_signals_held::ending_signals_held() {
    const int saved = errno;
    const sigset_t set = ending_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, &before_);
    errno = saved;
}

ending_signals_held::~ending_signals_held() {
    const int saved = errno;
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    errno = saved;
}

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
