#!/usr/bin/env python3
"""A compiled file runs what a fresh compile of its source runs, in whatever state the program
loads it. Each file below is loaded in each program state (nothing, a clause asserted, asserted
and retracted, declared dynamic) and each of its runs is compared with a fresh compile in the
same state (the .w removed first):
  - from the .w compiled in every other state;
  - after a session consulted the file, the file was edited and consulted again;
  - once more from the .w the fresh compile left.
A file consulted again in a running session (edited in between or not) gives what a fresh
load gives in the state the program is in then, the file's own predicates (those it defined,
and what its directives asserted into them) taken away first: the reload reads the file as its
first load did. And a file whose directive loads another file that defines a predicate of it
gives the later definition, from source as from its .w and after a reload.
Directives that decide at run time (the operator file they load, whether a predicate is emptied)
are followed likewise when the file they look for comes and goes, and the messages a .w keeps
name the file where its folder is now. A .w is compiled once: whatever state a later run is in
and whatever directive comes above the clauses, it is loaded, not compiled again.

usage: load_state_table.py PLURN [states|reloads|shapes]   (all parts when none is named)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# What the program did before the consult.
STATES = {
    "nothing": "true",
    "asserted": "assertz(p(0))",
    "asserted_retracted": "assertz(p(0)), retract(p(0))",
    "declared": "dynamic(p/1)",
}

# After the consult: the answers, how p stands, whether it takes a clause and gives one back.
PROBE = ("findall(X, p(X), L1), write(calls(L1)), nl, "
         "( predicate_property(p(_), dynamic) -> findall(X, clause(p(X), true), L2), write(dyn(L2))"
         " ; write(static) ), nl, "
         "( catch(assertz(p(z)), _, fail) -> write(asserted) ; write(not_asserted) ), nl, "
         "( catch(retract(p(1)), _, fail) -> write(retracted) ; write(not_retracted) ), nl, "
         "findall(X, p(X), L3), write(after(L3)), nl")

FILES = {
    "plain": "p(1).\np(2).\n",
    "emptied": ":- assertz(p(0)), retract(p(0)).\np(1).\n:- assertz(p(7)).\np(2).\n",
    "asserts_first": ":- assertz(p(7)).\np(1).\n:- findall(X, p(X), L), write(dir(L)), nl.\np(2).\n",
    "declares": ":- dynamic(p/1).\np(1).\n:- assertz(p(7)).\n",
    "late": "q(1).\n:- assertz(q(2)).\np(1).\np(2).\n",
}


def run(plurn, folder, goal):
    out, err = run_parts(plurn, folder, goal)
    return out + err


def run_parts(plurn, folder, goal):
    done = subprocess.run([plurn, "--batch"], input=goal + ", halt.\n", cwd=folder,
                          capture_output=True, text=True, timeout=60)
    return done.stdout, done.stderr


def load(plurn, folder, name, state):
    return run(plurn, folder, "{}, consult({}), {}".format(state, name, PROBE))


def fresh(plurn, folder, name, state):
    w = os.path.join(folder, name + ".w")
    if os.path.exists(w):
        os.remove(w)
    return load(plurn, folder, name, state)


def reload_session(plurn, folder, name, state):
    """A session consults the file, the file is edited, the session consults it again."""
    edit = "shell('echo \"% edited\" >> {}.pl', _)".format(name)
    run(plurn, folder, "{}, consult({}), {}, consult({})".format(state, name, edit, name))


def stamp(path):
    """What tells a file written anew from the same file: its inode and modification time."""
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return None
    return (st.st_ino, st.st_mtime_ns)


def state_rows(plurn, folder, failures):
    rows = 0
    for name, text in FILES.items():
        path = os.path.join(folder, name + ".pl")
        with open(path, "w") as f:
            f.write(text)
        for state_name, state in STATES.items():
            expected = fresh(plurn, folder, name, state)
            ways = [("again from its .w", lambda: None)]
            for other_name, other in STATES.items():
                ways.append(("from a .w compiled after " + other_name,
                             lambda o=other: fresh(plurn, folder, name, o)))
                ways.append(("after a reload in a session after " + other_name,
                             lambda o=other: reload_session(plurn, folder, name, o)))
            for how, prepare in ways:
                prepare()
                before = stamp(os.path.join(folder, name + ".w"))
                got = load(plurn, folder, name, state)
                rows += 1
                if got != expected:
                    failures.append("{} in state {}, {}:\nexpected:\n{}got:\n{}".format(
                        name, state_name, how, expected, got))
                if before is None or stamp(os.path.join(folder, name + ".w")) != before:
                    failures.append("{} in state {}, {}: compiled again".format(
                        name, state_name, how))
    return rows


# The state a reload sees, as a fresh run makes it, when it is not the state of the first load:
# a predicate the file defined anew (dropping the clause the program had asserted) is the
# file's own, so the reload reads the file with nothing of it there; one the program gave a
# clause before the file added to it keeps that clause and what the file's directives asserted.
RELOAD_STATES = {
    ("declares", "asserted"): "assertz(p(0)), assertz(p(7))",
}


def reload_state(name, state_name):
    if (name, state_name) in RELOAD_STATES:
        return RELOAD_STATES[(name, state_name)]
    return "true" if state_name == "asserted" else STATES[state_name]


def reload_rows(plurn, folder, failures):
    """A session loads the file (from a .w compiled in another state), maybe edits it, and
    consults it again: the reload gives what a fresh load gives; later fresh runs stay so."""
    rows = 0
    names = list(STATES)
    for name, text in FILES.items():
        path = os.path.join(folder, name + ".pl")
        for i, state_name in enumerate(names):
            state = STATES[state_name]
            with open(path, "w") as f:
                f.write(text)
            first = run_parts(plurn, folder, "{}, consult({})".format(state, name))
            os.remove(os.path.join(folder, name + ".w"))
            again = run_parts(plurn, folder, "{}, consult({}), {}".format(
                reload_state(name, state_name), name, PROBE))
            wanted = first[0] + again[0] + first[1] + again[1]
            later = fresh(plurn, folder, name, state)
            for edit in (False, True):
                with open(path, "w") as f:
                    f.write(text)
                fresh(plurn, folder, name, STATES[names[(i + 1) % len(names)]])
                step = ", shell('echo \"% edited\" >> {}.pl', _)".format(name) if edit else ""
                got = run(plurn, folder, "{}, consult({}){}, consult({}), {}".format(
                    state, name, step, name, PROBE))
                how = "edited" if edit else "unchanged"
                rows += 1
                if got != wanted:
                    failures.append("{} in state {}, reloaded {}:\nexpected:\n{}got:\n{}".format(
                        name, state_name, how, wanted, got))
                got = load(plurn, folder, name, state)
                rows += 1
                if got != later:
                    failures.append("{} in state {}, a run after a reload {}:\nexpected:\n{}"
                                    "got:\n{}".format(name, state_name, how, later, got))
    return rows


# A directive of main loads a file that defines p too: the later definition stands. (sources,
# the answer)
NESTINGS = [
    ({"a": "p(2).\n:- consult(b).\n", "b": "p(1).\n"}, "[1]"),
    ({"a": ":- consult(b).\np(2).\n", "b": "p(1).\n"}, "[2]"),
    ({"a": "p(2).\n:- ensure_loaded(b).\n", "b": "p(1).\n"}, "[1]"),
    ({"a": "p(2).\n:- consult(b).\n:- findall(X, p(X), L), write(d(L)), nl.\n", "b": "p(1).\n"},
     "d([1])\n[1]"),
    ({"a": "p(2).\np(3).\n:- consult(b).\nq(1).\n", "b": "p(1).\n:- consult(c).\n",
      "c": "p(0).\n"}, "[0]"),
    ({"a": "p(2).\n:- consult(b).\n", "b": ":- ensure_loaded(c).\n", "c": "p(1).\n"}, "[1]"),
    ({"a": "p(2).\n:- consult(b).\n:- consult(c).\n", "b": "p(1).\n", "c": "p(0).\n"}, "[0]"),
    ({"a": "p(2).\n:- consult(b).\np(3).\n", "b": "p(1).\n"}, "[2,3]"),
    ({"a": "p(2).\nq(X) :- p(X).\n:- consult(b).\n", "b": "p(1).\n"}, "[1]"),
]


def nesting_rows(plurn, folder, failures):
    """Each nesting from source, from its .w, after b changes, reloaded in a session (a edited
    in between), and in a run after that."""
    rows = 0
    goal = "consult(a), findall(X, p(X), L), write(L), nl"
    for i, (sources, answer) in enumerate(NESTINGS):
        case = os.path.join(folder, "nest{}".format(i))
        os.mkdir(case)
        for name, text in sources.items():
            with open(os.path.join(case, name + ".pl"), "w") as f:
                f.write(text)
        wanted = answer + "\n"
        ways = [("from source", None), ("from the .w", None),
                ("after b changed", lambda: open(os.path.join(case, "b.pl"), "a").write("% b\n")),
                ("from the .w again", None)]
        for how, prepare in ways:
            if prepare:
                prepare()
            got = run(plurn, case, goal)
            rows += 1
            if got != wanted:
                failures.append("nesting {} {}:\nexpected:\n{}got:\n{}".format(i, how, wanted, got))
        lines = answer.split("\n")
        directive_out = "".join(l + "\n" for l in lines[:-1])
        edit = "shell('echo \"% edited\" >> a.pl', _)"
        got = run(plurn, case, "consult(a), {}, consult(a), findall(X, p(X), L), write(L), nl"
                  .format(edit))
        rows += 1
        # b was loaded by the first consult: ensure_loaded/1 does not load it again
        reloaded = "[2]" if any("ensure_loaded" in t for t in sources.values()) else lines[-1]
        if got != directive_out * 2 + reloaded + "\n":
            failures.append("nesting {} reloaded:\nexpected:\n{}got:\n{}".format(
                i, directive_out * 2 + reloaded + "\n", got))
        got = run(plurn, case, goal)
        rows += 1
        if got != wanted:
            failures.append("nesting {} in a run after a reload:\nexpected:\n{}got:\n{}".format(
                i, wanted, got))
    return rows


# Directives that decide at run time, by whether a file is there: the terms below them read
# and load by that run. (sources, goal, output without the file, output with it)
CHOICES = [
    # the shape: the operator file is picked at run time
    ({"main": ":- ( catch(open('local_ops.pl', read, S), _, fail) -> close(S), consult(local_ops)"
              " ; consult(default_ops) ).\nt(a ~> b ~> c).\n",
      "default_ops": ":- op(700, xfy, ~>).\n"},
     "consult(main), t(X), write_canonical(X), nl", "~>(a,~>(b,c))\n", "~>(~>(a,b),c)\n"),
    # ... by a file that main loads, which loads nothing when the file is not there
    ({"main": ":- consult(pick).\nt(a ~> b ~> c).\n",
      "pick": ":- op(700, xfy, ~>).\n"
              ":- ( catch(open('local_ops.pl', read, S), _, fail) -> close(S), consult(local_ops)"
              " ; true ).\n"},
     "consult(main), t(X), write_canonical(X), nl", "~>(a,~>(b,c))\n", "~>(~>(a,b),c)\n"),
    # a predicate of the file, called by a directive, empties p only when the file is there
    ({"main": "check :- ( catch(open('local_ops.pl', read, S), _, fail) -> close(S),"
              " assertz(p(0)), retract(p(0)) ; true ).\n:- check.\np(1).\n"},
     "consult(main), ( catch(assertz(p(z)), _, fail) -> write(dynamic) ; write(static) ),"
     " findall(X, p(X), L), write(L), nl",
     "static[1]\n", "dynamic[1,z]\n"),
]


def chosen_file_rows(plurn, folder, failures):
    rows = 0
    for i, (sources, goal, without, with_file) in enumerate(CHOICES):
        case = os.path.join(folder, "choice{}".format(i))
        os.mkdir(case)
        for name, text in sources.items():
            with open(os.path.join(case, name + ".pl"), "w") as f:
                f.write(text)
        local = os.path.join(case, "local_ops.pl")
        for present in (False, True, False, True):
            for run_no in (1, 2):
                if present:
                    with open(local, "w") as f:
                        f.write(":- op(700, yfx, ~>).\n")
                elif os.path.exists(local):
                    os.remove(local)
                got = run(plurn, case, goal)
                wanted = with_file if present else without
                rows += 1
                if got != wanted:
                    failures.append("choice {} with local_ops.pl {}, run {}:\nexpected:\n{}got:\n{}"
                                    .format(i, "present" if present else "absent", run_no, wanted,
                                            got))
    return rows


def moved_folder_rows(plurn, folder, failures):
    """A message kept in a .w names the file in the folder it is in now, and listing reads the
    clauses there under the operators the file declared."""
    first = os.path.join(folder, "mv1")
    os.mkdir(first)
    with open(os.path.join(first, "k.pl"), "w") as f:
        f.write("q(1).\nq(2).\nr(X) :- true.\n:- op(700, xfx, ===>).\nt(a ===> b).\n")
    rows = 0
    for where in ("mv1", "mv2", "mv3"):
        if where != "mv1":
            shutil.move(first, os.path.join(folder, where))
            first = os.path.join(folder, where)
        got = run(plurn, folder, "consult('{}/k'), listing(t/1)".format(where))
        rows += 1
        wanted = os.path.realpath(os.path.join(first, "k.pl")) + ":3"
        if wanted not in got or ("mv1" in got and where != "mv1") or "t(a===>b)" not in got:
            failures.append("message or listing after the folder moved to {}: {}".format(where, got))
    if not os.path.exists(os.path.join(first, "k.w")):
        failures.append("no compiled file in the moved folder")
    return rows


# What the session does between two consults of a file, and what p then holds. A clause that
# came from elsewhere and is still there keeps the predicate from being the file's own (so the
# reload takes away the file's clauses alone); one that came and went leaves it the file's.
BETWEEN = [
    ("declares", "true", "[1,7]"),
    ("declares", "assertz(p(9))", "[7,9,1,7]"),
    ("declares", "assertz(p(9)), retract(p(9))", "[1,7]"),
    ("emptied", "assertz(p(9)), retract(p(9))", "[1,7,2]"),
    ("emptied", "retract(p(7))", "[1,7,2]"),
    ("emptied", "assertz(p(9))", "[1,2]"),
]


def between_rows(plurn, folder, failures):
    """A session consults the file, does something, consults it again."""
    for name, between, answer in BETWEEN:
        with open(os.path.join(folder, name + ".pl"), "w") as f:
            f.write(FILES[name])
        got = run_parts(plurn, folder, "consult({0}), {1}, consult({0}), findall(X, p(X), L), "
                        "write(L), nl".format(name, between))[0]
        if got.split("\n")[-2:-1] != [answer]:
            failures.append("{} with {} between two consults:\nexpected {}\ngot:\n{}".format(
                name, between, answer, got))
    return len(BETWEEN)


# Files whose directive loads another file, each in a folder of its own: (sources, goal, answer
# as a fresh compile gives it). Each runs from source, then from its .w in the states below, and
# a session consults it twice; no run but the first compiles.
SHAPES = [
    # a file loaded by a directive keeps its definition of a predicate split by directives above
    ({"a": "r(3).\n:- write(x), nl.\nr(4).\n:- [b].\n", "b": "r(1).\n"},
     "consult(a), findall(X, r(X), L), write(L), nl", "x\n[1]\n"),
    ({"a": "label(e1,pos).\n:- write('half way'), nl.\nlabel(e2,neg).\n:- ensure_loaded(extra).\n",
      "extra": "label(e9,pos).\n"},
     "consult(a), findall(X-Y, label(X, Y), L), write(L), nl", "half way\n[e9-pos]\n"),
    # a reload's ensure_loaded/1 loads nothing: later runs are as fresh ones
    ({"a": ":- retractall(r(_)).\n:- ensure_loaded(b).\nr(2).\n",
      "b": "r(1).\n:- catch(atom_length(abc, _), _, true).\n"},
     "consult(a), findall(X, r(X), L), write(L), nl, "
     "( predicate_property(r(_), dynamic) -> write(dynamic) ; write(static) ), nl",
     "[2]\nstatic\n"),
    # a file loaded again through another stays as its first load made it
    ({"a": ":- dynamic r/1.\n:- [b].\n", "b": "r(1).\n:- assertz(r(3)).\n"},
     "consult(a), findall(X, r(X), L), write(L), nl, ( catch(assertz(r(9)), _, fail) -> "
     "write(asserted) ; write(refused) ), nl", "[1,3]\nasserted\n"),
    # a reload takes away what the file's directive asserted, whoever declared the predicate
    ({"c": ":- assertz(q(2)).\n", "d": ":- dynamic q/1.\n:- consult(c).\n:- consult(c).\n"},
     "consult(d), findall(X, q(X), L), write(L), nl", "[2]\n"),
    ({"c": ":- assertz(q(2)).\n"},
     "dynamic(q/1), consult(c), consult(c), findall(X, q(X), L), write(L), nl", "[2]\n"),
]

SHAPE_STATES = ["true", "assertz(r(0))", "dynamic(r/1)", "assertz(seen(1))"]


def shape_rows(plurn, folder, failures):
    rows = 0
    for i, (sources, goal, answer) in enumerate(SHAPES):
        case = os.path.join(folder, "shape{}".format(i))
        os.mkdir(case)
        for name, text in sources.items():
            with open(os.path.join(case, name + ".pl"), "w") as f:
                f.write(text)
        got = run(plurn, case, goal)
        rows += 1
        if got != answer:
            failures.append("shape {} from source:\nexpected:\n{}got:\n{}".format(i, answer, got))
        stamps = {n: stamp(os.path.join(case, n + ".w")) for n in sources}
        for state in SHAPE_STATES + ["true"]:
            wanted = run(plurn, case, "{}, {}".format(state, goal)) if state != "true" else answer
            for name in sources:
                os.remove(os.path.join(case, name + ".w"))
            fresh_run = run(plurn, case, "{}, {}".format(state, goal))
            rows += 1
            if fresh_run != wanted:
                failures.append("shape {} after {}: a fresh compile and the .w differ:\n"
                                "fresh:\n{}from the .w:\n{}".format(i, state, fresh_run, wanted))
        stamps = {n: stamp(os.path.join(case, n + ".w")) for n in sources}
        for state in SHAPE_STATES:
            run(plurn, case, "{}, {}".format(state, goal))
        run(plurn, case, "consult({0}), consult({0})".format(sorted(sources)[0]))
        rows += 1
        if any(stamp(os.path.join(case, n + ".w")) != stamps[n] for n in sources):
            failures.append("shape {}: a .w was compiled again".format(i))
    return rows


# Header lines above the facts of a knowledge base: the file is compiled once, and each later
# run (in another state too) loads its .w and gives what the first gave.
HEADERS = [
    ":- style_check(-singleton).", ":- retractall(edge(a, _)).", ":- abolish(edge/2).",
    ":- garbage_collect.", ":- catch(foo, _, true).", ":- X is 1+2, assertz(n(X)).",
    ":- forall(member(X, [a,b]), assertz(q(X))).", ":- b_setval(k, 0).", ":- recorda(k, v).",
    ":- statistics(runtime, _).", ":- print_message(informational, format('loading', [])).",
    ":- print(hello), nl.", ":- format('~p~n', [hello]).", ":- char_conversion(a, a).",
    ":- set_prolog_flag(no_such_flag, 1).", ":- load_debug_on.", ":- write(loading), nl.",
]


def header_rows(plurn, folder, failures):
    rows = 0
    goal = ("consult(kb), findall(X-Y, edge(X, Y), L), write(L), nl, "
            "( predicate_property(edge(_, _), dynamic) -> write(dynamic) ; write(static) ), nl")
    for i, header in enumerate(HEADERS):
        case = os.path.join(folder, "header{}".format(i))
        os.mkdir(case)
        with open(os.path.join(case, "kb.pl"), "w") as f:
            f.write(header + "\nedge(a, 1).\nedge(b, 2).\n")
        first = run(plurn, case, goal)
        w = os.path.join(case, "kb.w")
        before = stamp(w)
        for state in ("true", "assertz(seen(1))", "dynamic(edge/2)"):
            got = run(plurn, case, "{}, {}".format(state, goal))
            if state == "true":
                wanted = first
            else:
                os.rename(w, w + ".kept")
                wanted = run(plurn, case, "{}, {}".format(state, goal))
                os.replace(w + ".kept", w)
            rows += 1
            if re.sub(r"_\d+", "_", got) != re.sub(r"_\d+", "_", wanted):  # variables' names
                failures.append("header {} after {}:\nexpected:\n{}got:\n{}".format(
                    header, state, wanted, got))
        rows += 1
        if before is None or stamp(w) != before:
            failures.append("header {}: its .w was compiled again".format(header))
    return rows


def working_folder_rows(plurn, folder, failures):
    """A directive's file found from the working folder: run from another folder, where the
    name finds another file, the .w is not reused; run from the first again, it reads as then."""
    root = os.path.join(folder, "wf")
    for sub, text in (("D/a.pl", ":- consult(helper).\nt(a ==> b ==> c).\n"),
                      ("X/helper.pl", ":- op(700, xfy, ==>).\n"),
                      ("Y/helper.pl", ":- op(700, yfx, ==>).\n")):
        os.makedirs(os.path.dirname(os.path.join(root, sub)), exist_ok=True)
        with open(os.path.join(root, sub), "w") as f:
            f.write(text)
    goal = "consult('../D/a'), t(X), write_canonical(X), nl"
    wanted = {"X": "==>(a,==>(b,c))\n", "Y": "==>(==>(a,b),c)\n"}
    rows = 0
    for where in ("X", "Y", "X", "Y", "Y"):
        got = run(plurn, os.path.join(root, where), goal)
        rows += 1
        if got != wanted[where]:
            failures.append("a directive's file from the working folder {}:\nexpected:\n{}got:\n{}"
                            .format(where, wanted[where], got))
    return rows


PARTS = {
    "states": (state_rows, chosen_file_rows, moved_folder_rows),
    "reloads": (reload_rows, nesting_rows, between_rows),
    "shapes": (shape_rows, header_rows, working_folder_rows),
}


def main():
    plurn = os.path.realpath(sys.argv[1])
    parts = [sys.argv[2]] if len(sys.argv) > 2 else list(PARTS)
    failures = []
    rows = 0
    with tempfile.TemporaryDirectory() as folder:
        folder = os.path.realpath(folder)
        for part in parts:
            for rows_of in PARTS[part]:
                rows += rows_of(plurn, folder, failures)
    for f in failures:
        print("FAIL " + f)
    print("{} of {} rows differ".format(len(failures), rows) if failures else "all agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
