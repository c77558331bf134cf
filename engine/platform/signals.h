// Signal handling for the interrupt key.
#pragma once

// Installs handler for SIGINT with sigaction; it stays installed after each delivery.
void platform_install_sigint(void (*handler)(int));
