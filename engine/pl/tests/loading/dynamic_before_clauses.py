#!/usr/bin/env python3
"""A directive that asserts or retracts clauses of a predicate above the clauses a file gives it:
the predicate is one predicate with one set of clauses, as another Prolog system has it (the
expected texts are its answers). A predicate that is dynamic with no clause takes the file's
clauses as a dynamic predicate; one that has clauses is defined by the file anew, static.
Calls, clause/2, assertz/1 and retract/1 then agree, and the directives see the same program,
when the source is compiled (the first run) and when its compiled file is reused (the second).

usage: dynamic_before_clauses.py PLURN
"""
import os
import subprocess
import sys
import tempfile

# After the consult: the answers, how the predicate stands, and whether it takes a clause and
# gives one back.
PROBE = ("findall(X, p(X), L1), write(calls(L1)), nl, "
         "( predicate_property(p(_), dynamic) -> findall(X, clause(p(X), true), L2), write(dyn(L2))"
         " ; write(static) ), nl, "
         "( catch(assertz(p(z)), _, fail) -> write(asserted) ; write(not_asserted) ), nl, "
         "( catch(retract(p(b)), _, fail) -> write(retracted) ; write(not_retracted) ), nl, "
         "findall(X, p(X), L3), write(after(L3)), nl")

ERROR_NAME = "catch({}, error(E, _), (functor(E, N, _), write(N), nl))"

CASES = [
    # dynamic with no clause: the file's clauses join it
    (":- retractall(p(_)).\np(1).\n",
     "calls([1])\ndyn([1])\nasserted\nnot_retracted\nafter([1,z])\n"),
    (":- retractall(p(_)).\np(1).\n:- assertz(p(9)).\np(2).\n",
     "calls([1,9,2])\ndyn([1,9,2])\nasserted\nnot_retracted\nafter([1,9,2,z])\n"),
    (":- retractall(p(_)).\np(1).\n:- (retract(p(1)) -> write(yes) ; write(no)), nl.\np(2).\n",
     "yes\ncalls([2])\ndyn([2])\nasserted\nnot_retracted\nafter([2,z])\n"),
    (":- assertz(p(7)), retract(p(7)).\np(b).\n:- assertz(p(9)).\n",
     "calls([b,9])\ndyn([b,9])\nasserted\nretracted\nafter([9,z])\n"),
    # dynamic with clauses: the file defines it anew
    (":- assertz(p(7)).\np(b).\n",
     "calls([b])\nstatic\nnot_asserted\nnot_retracted\nafter([b])\n"),
    (":- assertz(p(7)).\np(b).\n:- findall(X, p(X), L), write(dir(L)), nl.\np(c).\n",
     "dir([b])\ncalls([b,c])\nstatic\nnot_asserted\nnot_retracted\nafter([b,c])\n"),
    (":- assertz(p(7)).\np(b).\n:- " + ERROR_NAME.format("retract(p(b))") + ".\np(c).\n",
     "permission_error\ncalls([b,c])\nstatic\nnot_asserted\nnot_retracted\nafter([b,c])\n"),
    (":- assertz(p(7)).\nq(1).\np(b).\n:- findall(X, p(X), L), write(dir(L)), nl.\nq(2).\np(c).\n",
     "dir([b])\ncalls([b,c])\nstatic\nnot_asserted\nnot_retracted\nafter([b,c])\n"),
    ("q(1) :- assertz(p(7)).\n:- q(_).\np(b) :- true.\np(c).\n",
     "calls([b,c])\nstatic\nnot_asserted\nnot_retracted\nafter([b,c])\n"),
    # ... and a dynamic declaration after its clauses keeps those of the file alone
    (":- assertz(p(7)).\np(b).\n:- write(x), nl.\np(c).\n:- dynamic(p/1).\n",
     "x\ncalls([b,c])\ndyn([b,c])\nasserted\nretracted\nafter([c,z])\n"),
    (":- assertz(p(7)).\np(b).\n:- dynamic(p/1).\n:- assertz(p(9)).\np(c).\n",
     "calls([b,9,c])\ndyn([b,9,c])\nasserted\nretracted\nafter([9,c,z])\n"),
    # declared dynamic by the file, or static before the directive: as before
    (":- dynamic(p/1).\n:- assertz(p(7)).\np(b).\n",
     "calls([7,b])\ndyn([7,b])\nasserted\nretracted\nafter([7,z])\n"),
    ("p(1).\n:- " + ERROR_NAME.format("assertz(p(7))") + ".\np(2).\n",
     "permission_error\ncalls([1,2])\nstatic\nnot_asserted\nnot_retracted\nafter([1,2])\n"),
]


def run(plurn, folder, name):
    goal = "consult({}), {}, halt.\n".format(name, PROBE)
    done = subprocess.run([plurn, "--batch"], input=goal, cwd=folder, capture_output=True,
                          text=True, timeout=60)
    return done.stdout


def main():
    plurn = os.path.realpath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for i, (source, expected) in enumerate(CASES):
            name = "case{}".format(i)
            with open(os.path.join(folder, name + ".pl"), "w") as f:
                f.write(source)
            for how in ("from source", "from its compiled file"):
                got = run(plurn, folder, name)
                if got != expected:
                    failures += 1
                    print("FAIL {} {}:\n{}expected:\n{}got:\n{}".format(name, how, source, expected, got))
            if not os.path.exists(os.path.join(folder, name + ".w")):
                failures += 1
                print("FAIL {}: no compiled file".format(name))
    print("{} of {} cases differ".format(failures, 2 * len(CASES)) if failures else "all agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
