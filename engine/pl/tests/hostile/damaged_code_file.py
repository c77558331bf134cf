#!/usr/bin/env python3
"""A damaged compiled file beside its source: plurn refuses it, compiles the source again and
runs the program as written; it never dies of a signal or hangs. A damaged compiled file with
no source beside it is refused, and --batch then ends with status 1.

usage: damaged_code_file.py PLURN [--sample N] [--seed S] [--instructions]

The fixture is compiled once; then each case damages a copy of its .w (named damages, then a
deterministic sample of single-number changes) and runs it with a time limit. A number change
that leaves a well-formed file (another atom, another constant) may change what the program
does, so for those only the absence of a signal and of a hang is required; a file the loader
refuses must give the source's own output.
"""
import os
import random
import re
import subprocess
import sys
import tempfile

FIXTURE = """\
v(1).
p(a, 1). p(b, 2). p(c, 3). p(f(x), 4). p([], 5). p(2.5, 6). p(7, 7). p("s", 8).
q(X, Y) :- p(X, Y), Y > 2, !.
len([], 0).
len([_|T], N) :- len(T, M), N is M + 1.
pick(X) :- ( X = a ; X = b ; X = c ).
mix(N, R) :- R is (N * 3 + 1) mod 7 + 0.5.
:- v(X), write(v(X)), nl.
:- findall(K-V, p(K, V), L), write(L), nl.
:- len([a, b, c], N), write(N), nl, q(Z, W), write(Z/W), nl.
:- findall(X, pick(X), L), mix(4, R), write(L/R), nl.
"""
TIME_LIMIT = 20
REFUSED = "is broken"


def run(plurn, folder, args):
    try:
        done = subprocess.run([plurn, "--batch"] + args, cwd=folder, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        return None, "", ""
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


# The numbers whose every wrong value the loader can tell: the format and mode, the counts, the
# module indexes and the ignored number of a predicate's head. A name's length, a symbol's
# arity, a predicate's symbol or an instruction changed to another valid one can make another
# well-formed program (a name may hold a newline), which only --instructions adds to the sample.
CHECKED = ("header", "count", "module", "ignored")


def number_tokens(text, instructions):
    """(start, end) of the integer tokens of a mode-1 body (skipping the bytes of names) that
    the sample may change."""
    spans = []
    pos = 0

    def token(kind):
        nonlocal pos
        while pos < len(text) and text[pos] in b" \n":
            pos += 1
        start = pos
        while pos < len(text) and text[pos] not in b" \n":
            pos += 1
        number = re.fullmatch(rb"-?\d+", text[start:pos])  # code holds words and floats too
        if number and (kind in CHECKED or instructions):
            spans.append((start, pos))
        return int(text[start:pos]) if kind != "code" and start < pos else text[start:pos]

    def name():  # length, one separator, that many bytes
        nonlocal pos
        length = token("length")
        pos += 1 + length

    token("header")
    token("header")
    for _ in range(token("count")):
        token("module")
        name()
    for _ in range(token("count")):
        token("module")
        token("arity")
        name()
    for _ in range(token("count")):
        token("head")
        token("ignored")
        while token("code") not in (b"361", b""):  # end_clauses
            pass
    return spans


def named_damages(good):
    symbol_v = re.search(rb"\n0 1 1 v\n", good)
    assert symbol_v, "the fixture's symbol table has no v/1"
    at = symbol_v.start() + 3

    def arity(value):
        return good[:at] + value + good[at + 1:]

    return [("arity_250", arity(b"250")), ("arity_99999", arity(b"99999")),
            ("truncated_by_5", good[:-5]), ("two_bytes_appended", good + b"xy"),
            ("empty", b""), ("other_format", b"213" + good[3:])]


def number_changes(good, sample, seed, instructions):
    spans = number_tokens(good, instructions)
    replacements = [b"0", b"-1", b"1", b"2", b"250", b"99999", b"2147483648", b"-2147483649"]
    rng = random.Random(seed)
    cases = []
    for i in range(sample):
        start, end = spans[rng.randrange(len(spans))]
        old = int(good[start:end])
        new = rng.choice(replacements + [str(old + 1).encode(), str(old - 1).encode()])
        if new == good[start:end]:
            new = str(old + 3).encode()
        cases.append((f"number_{i}_at_{start}_{old}_to_{new.decode()}", good[:start] + new + good[end:]))
    return cases


def main():
    plurn = os.path.abspath(sys.argv[1])
    sample = int(sys.argv[sys.argv.index("--sample") + 1]) if "--sample" in sys.argv else 150
    seed = int(sys.argv[sys.argv.index("--seed") + 1]) if "--seed" in sys.argv else 55
    instructions = "--instructions" in sys.argv
    folder = tempfile.mkdtemp()
    source, code = os.path.join(folder, "a.pl"), os.path.join(folder, "a.w")
    with open(source, "w") as f:
        f.write(FIXTURE)
    status, expected, _ = run(plurn, folder, ["a.pl"])
    assert status == 0 and os.path.exists(code), f"the fixture did not compile: {status}"
    with open(code, "rb") as f:
        good = f.read()
    failures = []
    cases = named_damages(good) + number_changes(good, sample, seed, instructions)
    refused = 0
    for name, damaged in cases:
        os.utime(source, (1e9, 1e9))  # older than every damaged a.w below
        with open(code, "wb") as f:
            f.write(damaged)
        status, out, err = run(plurn, folder, ["a.pl"])
        if status is None:
            failures.append(f"{name}: no end within {TIME_LIMIT} s")
        elif status < 0 or status > 1:
            failures.append(f"{name}: status {status}\n{err[-400:]}")
        elif REFUSED in err or not instructions:
            refused += REFUSED in err
            if out != expected or status != 0:
                failures.append(f"{name}: status {status}, output\n{out}{err[-400:]}")
    # Without its source, a refused file ends a --batch run with status 1, after one message.
    os.remove(source)
    for name, damaged in named_damages(good):
        with open(code, "wb") as f:
            f.write(damaged)
        status, out, err = run(plurn, folder, ["a.w"])
        if status != 1 or "v(1)" in out:
            failures.append(f"{name} without source: status {status}, output\n{out}{err[-400:]}")
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(cases)} damaged files, {refused} refused and compiled again, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
