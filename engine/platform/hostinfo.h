// Facts about the host for the learning system's start-up: the computer's name, the operating
// system, the current directory, the terminal title and the process environment.
#pragma once

#include <cstdint>
#include <string>

// The computer's name; empty when it cannot be read.
std::string platform_host_name();
// The operating system's name (for example "Linux").
std::string platform_system_name();
// The operating system's name and release (for example "Linux 6.1.0-18-amd64").
std::string platform_system_text();
// The current directory; empty when it cannot be read.
std::string platform_current_directory();
// Sets the title of the terminal that standard output shows on; nothing when it is no terminal.
void platform_set_console_title(const std::string &title);
// Sets an environment variable of the process, replacing an earlier value.
void platform_setenv(const char *name, const std::string &value);
// The process identifier.
int platform_process_id();
// The machine's physical memory in bytes; 0 when it cannot be read.
int64_t platform_physical_memory_bytes();
// The path of the running program's file; empty when it cannot be read.
std::string platform_executable_path();
