#!/usr/bin/python3
"""Checks the rules between the engine's rooms on the sources under ENGINE (default: the engine
beside this script):

  - no room includes a room on a higher floor (platform, then core, then memory, emulator, code
    and services, then startup; the public headers in include/ include none of the rooms);
  - no two rooms include each other (rooms on one floor depend on each other in one direction
    only);
  - no file outside platform/ calls the operating system for a service that platform/ stands in
    for (environment, current directory, process, clocks, signals, terminal, dynamic loading,
    sockets, directory search, memory mapping, host names, the shell, leaving the process).

Tests (the tests/ folders) are not checked. Prints one line per fault and exits with 1 when
there is any."""
import pathlib
import re
import sys

FLOORS = {
    "platform": 0,
    "core": 1,
    "memory": 2,
    "emulator": 2,
    "code": 2,
    "services": 2,
    "startup": 3,
}
# The public contract: every room may include it, it includes no room.
CONTRACT = "logicore"

OS_CALLS = """
    getenv secure_getenv setenv unsetenv putenv clearenv
    getcwd chdir fchdir
    getpid getppid getuid geteuid getlogin fork vfork execv execve execvp execl execlp system
    popen pclose waitpid pipe kill sysconf getrusage sleep usleep nanosleep realpath readlink
    exit _exit _Exit quick_exit
    clock clock_gettime gettimeofday time localtime localtime_r gmtime gmtime_r
    signal sigaction sigprocmask raise alarm
    isatty ttyname tcgetattr tcsetattr ioctl
    dlopen dlsym dlclose dlerror
    socket connect listen accept send recv sendto recvfrom shutdown setsockopt
    getaddrinfo freeaddrinfo gethostbyname
    opendir readdir closedir fnmatch glob
    mmap munmap mprotect madvise
    gethostname uname
""".split()

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# A call: the name not preceded by a member access or another identifier character. A std::
# qualifier counts as a call of the same function.
CALL = re.compile(r"(?<![\w.>])(?:std::|::)?(" + "|".join(OS_CALLS) + r")\s*\(")
# Calls whose names the engine also uses for its own functions count only when written ::name.
QUALIFIED_CALL = re.compile(r"(?<![\w.>])::(bind)\s*\(")


def strip_comments_and_strings(text):
    """The text with comments, string literals and character literals blanked (lines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def engine_sources(engine):
    for room in list(FLOORS) + ["include"]:
        for path in sorted((engine / room).rglob("*")):
            if path.suffix in (".cpp", ".h", ".inc") and "tests" not in path.relative_to(engine).parts:
                yield room, path


def included_room(name, room):
    """The room a quoted include names: its first folder, or the including room."""
    head = name.split("/")[0] if "/" in name else room
    return CONTRACT if head == CONTRACT else head


def check(engine):
    faults = []
    edges = {}
    for room, path in engine_sources(engine):
        where = path.relative_to(engine)
        raw = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(raw):
            line = raw.count("\n", 0, match.start()) + 1
            target = included_room(match.group(1), room)
            if room == "include":
                if target != CONTRACT:
                    faults.append(f"{where}:{line}: the public headers include the room {target}")
                continue
            if target == CONTRACT or target == room:
                continue
            if target not in FLOORS:
                continue  # a generated or outside header
            edges.setdefault((room, target), f"{where}:{line}")
            if FLOORS[target] > FLOORS[room]:
                faults.append(f"{where}:{line}: {room} includes {target}, a room on a higher floor")
        if room == "platform":
            continue
        code = strip_comments_and_strings(raw)
        for match in list(CALL.finditer(code)) + list(QUALIFIED_CALL.finditer(code)):
            line = code.count("\n", 0, match.start()) + 1
            faults.append(f"{where}:{line}: {match.group(1)} called outside platform/")
    for (a, b), site in sorted(edges.items()):
        if a < b and (b, a) in edges:
            faults.append(f"{site}: {a} and {b} include each other (also {edges[(b, a)]})")
    return faults


def main():
    engine = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "engine")
    faults = check(engine)
    for fault in faults:
        print(fault)
    if not faults:
        print("engine rooms: no fault")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
