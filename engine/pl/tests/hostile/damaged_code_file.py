#!/usr/bin/env python3
"""A damaged compiled file beside its source: plurn refuses it, compiles the source again and
runs the program as written; it never dies of a signal or hangs. A damaged compiled file with
no source beside it is refused, and --batch then ends with status 1; an intact one loads.

usage: damaged_code_file.py PLURN [--sample N] [--code-sample N] [--seed S]

The fixture is compiled once. Consult ends the .w it writes with a seal, a checksum of the
bytes before it. Without its seal the file is a .w as written before seals: beside its source it
is not trusted (the source is compiled again, without reading it, whatever it holds: the named
damages and a sample of changes to any number, --sample); named alone it is checked by its
structure. With its seal, a sample of changes to any number (--code-sample; another opcode,
register, label or symbol would make another well-formed program) and damages to the seal
itself must be refused. Every case runs with a time limit and must give the source's own output.

Resealed (a changed file given a seal that holds), a functor whose arity changed makes terms
whose cells disagree with it: the loader refuses the file (among them the reader's state that
the file keeps for listing, state/3) and the source is compiled again; a changed predicate name
loads as the other predicate it names, never crashing. Every functor of the fixture is changed
so (but the directives' own, which makes them another predicate: nothing runs).
"""
import concurrent.futures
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
:- op(700, xfx, ===>).
rule(a ===> b, [c ===> d]).
:- v(X), write(v(X)), nl.
:- findall(K-V, p(K, V), L), write(L), nl.
:- len([a, b, c], N), write(N), nl, q(Z, W), write(Z/W), nl.
:- findall(X, pick(X), L), mix(4, R), write(L/R), nl.
:- rule(A, B), write(A/B), nl.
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


# The numbers whose every wrong value the structure of a file without a seal shows: the format
# and mode, the counts, the module indexes and the ignored number of a predicate's head. A
# name's length, a symbol's arity, a predicate's symbol or an instruction changed to another
# valid one can make another well-formed program (a name may hold a newline): only the seal
# tells those, and the sample of a sealed file takes every number.
CHECKED = ("header", "count", "module", "ignored")
SEAL = re.compile(rb"#[0-9a-f]{16}\n\Z")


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


def seal_damages(sealed):
    """(name, bytes, refused) of a sealed file whose seal is damaged or gone: a seal whose
    checksum fails is refused; one without the seal's shape leaves a file without a seal, which
    beside its source is not read."""
    digit = len(sealed) - 5
    other = b"0" if sealed[digit:digit + 1] != b"0" else b"1"
    return [("seal_digit_changed", sealed[:digit] + other + sealed[digit + 1:], True),
            ("seal_cut_by_5", sealed[:-5], False),
            ("seal_hash_changed", sealed[:-18] + b"$" + sealed[-17:], False),
            ("seal_removed", sealed[:-18], False)]


def named_damages(good):
    symbol_v = re.search(rb"\n0 1 1 v\n", good)
    assert symbol_v, "the fixture's symbol table has no v/1"
    at = symbol_v.start() + 3

    def arity(value):
        return good[:at] + value + good[at + 1:]

    return [("arity_250", arity(b"250")), ("arity_99999", arity(b"99999")),
            ("truncated_by_5", good[:-5]), ("two_bytes_appended", good + b"xy"),
            ("empty", b""), ("other_format", b"213" + good[3:])]


def resealed(body):
    """A text given the seal of its bytes (FNV-1a, as consult seals a .w)."""
    checksum = 14695981039346656037
    for byte in body:
        checksum = ((checksum ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return body + b"#%016x\n" % checksum


def resealed_arity_changes(sealed):
    """(name, bytes) for each functor symbol of the sealed file with its arity one more, one less
    and 200, resealed; the directives' functor ?-/1 is left as it is."""
    body = sealed[:-18]
    symbols = re.search(rb"\A214\n1\n(\d+)\n", body)
    pos = symbols.end()
    for _ in range(int(symbols.group(1))):  # module index, name length, blank, name
        index, length = re.match(rb"(\d+) (\d+) ", body[pos:]).groups()
        pos += len(index) + len(length) + 2 + int(length) + 1
    count = re.match(rb"(\d+)\n", body[pos:])
    pos += count.end()
    cases = []
    for _ in range(int(count.group(1))):
        entry = re.match(rb"(\d+) (\d+) (\d+) ", body[pos:])
        arity_at = pos + len(entry.group(1)) + 1
        arity, length = int(entry.group(2)), int(entry.group(3))
        name = body[pos + entry.end():pos + entry.end() + length]
        if arity > 0 and name != b"?-":
            for changed in sorted({arity + 1, arity - 1, 200} - {0, arity}):
                damaged = body[:arity_at] + str(changed).encode() + body[arity_at + len(entry.group(2)):]
                cases.append((f"resealed_{name.decode(errors='replace')}_{arity}_to_{changed}", resealed(damaged)))
        pos += entry.end() + length + 1
    return cases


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


def run_case(plurn, case, args, source_time):
    """Writes the case's a.pl and a.w in a folder of their own and runs plurn on args. The
    source gets the modification time it had when a.w was compiled, which a.w records: so a.w
    stands for it, and is read."""
    name, source, damaged = case
    with tempfile.TemporaryDirectory() as folder:
        if source is not None:
            with open(os.path.join(folder, "a.pl"), "w") as f:
                f.write(source)
            os.utime(os.path.join(folder, "a.pl"), ns=(source_time, source_time))
        with open(os.path.join(folder, "a.w"), "wb") as f:
            f.write(damaged)
        return run(plurn, folder, args)


def main():
    plurn = os.path.abspath(sys.argv[1])
    sample = int(sys.argv[sys.argv.index("--sample") + 1]) if "--sample" in sys.argv else 150
    code_sample = int(sys.argv[sys.argv.index("--code-sample") + 1]) if "--code-sample" in sys.argv else 60
    seed = int(sys.argv[sys.argv.index("--seed") + 1]) if "--seed" in sys.argv else 55
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "a.pl"), "w") as f:
            f.write(FIXTURE)
        status, expected, _ = run(plurn, folder, ["a.pl"])
        assert status == 0 and os.path.exists(os.path.join(folder, "a.w")), f"the fixture did not compile: {status}"
        source_time = os.stat(os.path.join(folder, "a.pl")).st_mtime_ns
        with open(os.path.join(folder, "a.w"), "rb") as f:
            sealed = f.read()
    assert SEAL.search(sealed), "consult wrote no seal at the end of a.w"
    # As written before seals: without the seal and the record of the files it was compiled from.
    plain = re.sub(rb"(#(source|absent|reader) [^\n]*\n)*#compiled-from [^\n]*\n\Z", b"", sealed[:-18])
    assert plain != sealed[:-18], "a.w records no source"
    # (name, bytes, refused): refused True or False says whether the loader must refuse it, None
    # leaves it open; every case must give the source's output.
    cases = [("plain", plain, False), ("sealed", sealed, False)]
    # Without its seal, beside its source, the file is not read at all: no refusal is reported.
    cases += [(name, damaged, False) for name, damaged in named_damages(plain)]
    cases += [(name, damaged, False) for name, damaged in number_changes(plain, sample, seed, True)]
    cases += seal_damages(sealed)
    cases += [(name, damaged, True) for name, damaged in number_changes(sealed, code_sample, seed, True)]
    arity_changes = resealed_arity_changes(sealed)
    assert any(name == "resealed_state_3_to_200" for name, _ in arity_changes), "a.w keeps no reader's state"
    cases += [(name, damaged, True if name == "resealed_state_3_to_200" else None) for name, damaged in arity_changes]
    # Without its source, a refused file ends a --batch run with status 1, after one message.
    lone = [(name, damaged) for name, damaged in named_damages(plain)]
    lone += [(name, damaged) for name, damaged, _ in seal_damages(sealed)[:1]]
    lone += number_changes(sealed, 3, seed, True)
    intact_lone = [("plain_alone", plain), ("sealed_alone", sealed)]
    failures = []
    refused = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        runs = [pool.submit(run_case, plurn, (name, FIXTURE, damaged), ["a.pl"], source_time)
                for name, damaged, _ in cases]
        lone_runs = [pool.submit(run_case, plurn, (name, None, damaged), ["a.w"], source_time) for name, damaged in lone]
        intact_runs = [pool.submit(run_case, plurn, (name, None, text), ["a.w"], source_time)
                       for name, text in intact_lone]
        for (name, _, must_refuse), done in zip(cases, runs):
            status, out, err = done.result()
            refused += REFUSED in err
            if status is None:
                failures.append(f"{name}: no end within {TIME_LIMIT} s")
            elif status != 0 or out != expected:
                failures.append(f"{name}: status {status}, output\n{out}{err[-400:]}")
            elif must_refuse is not None and must_refuse != (REFUSED in err):
                failures.append(f"{name}: {'not ' if must_refuse else ''}refused\n{err[-400:]}")
        for (name, _), done in zip(lone, lone_runs):
            status, out, err = done.result()
            if status != 1 or "v(1)" in out:
                failures.append(f"{name} without source: status {status}, output\n{out}{err[-400:]}")
        for (name, _), done in zip(intact_lone, intact_runs):
            status, out, err = done.result()
            if status != 0 or out != expected:
                failures.append(f"{name}: status {status}, output\n{out}{err[-400:]}")
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(cases)} damaged files beside their source, {refused} refused and compiled again, "
          f"{len(lone)} without source, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
