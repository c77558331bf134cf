#!/usr/bin/env python3
"""Traced runs of user programs that call a library (or a built-in of the same kind), with the
library loaded three ways: by a call before load_debug_on/0, on its first call inside the traced
run, and by a use_module/1 directive of the program, with load_debug_on/0 in force. The ports
are the same all three ways: the user's predicates and the library predicates they call, once
each, never a library's own insides (library code has no debugger entries, whenever it is
loaded), and the user's predicates that a library calls back.

usage: library_ports.py PLURN
"""
import os
import re
import subprocess
import sys
import tempfile

# (name, library or None for a built-in, program, traced query, a call that loads the library,
#  texts some port must show)
CASES = [
    ("lists", "lists",
     "r(X) :- subtract([a,b,c], [b], L), partition(small, [3,9,1], S, B), append(L, S, X0),\n"
     "    msort(X0, X1), X = X1-B.\nsmall(X) :- X < 5.\n",
     "r(X)", "subtract([], [], _)", ["subtract(", "partition(", "small(9)"]),
    ("assoc", "assoc",
     "v(A) :- list_to_assoc([a-1,b-2], A0), put_assoc(c, A0, 3, A), get_assoc(c, A, V),\n"
     "    format(\"v=~w~n\", [V]).\n",
     "v(A)", "list_to_assoc([], _)", ["list_to_assoc(", "put_assoc(", "get_assoc("]),
    ("ordsets", "ordsets",
     "r(X) :- list_to_ord_set([c,a,b,a], S), ord_union(S, [d], U), ord_subtract(U, [a], X).\n",
     "r(X)", "list_to_ord_set([], _)", ["list_to_ord_set(", "ord_union(", "ord_subtract("]),
    ("pairs", "assoc",
     "r(K-V) :- pairs_keys_values(P, [a,b], [1,2]), pairs_keys(P, K), pairs_values(P, V).\n",
     "r(X)", "pairs_keys([], _)", ["pairs_keys_values(", "pairs_values("]),
    ("format", None,
     "r :- format(\"~w-~a~n\", [x,y]), format(atom(A), \"~d\", [42]), atom_length(A, N),\n"
     "    write(N), nl.\n",
     "r", "true", ["format(atom(", "atom_length("]),
    ("between", None,
     "r(L) :- findall(X, (between(1, 3, X), odd(X)), L).\nodd(X) :- X mod 2 =:= 1.\n",
     "r(L)", "true", ["between(1,3,", "odd(2)"]),
    ("sorting", None,
     "r(S) :- msort([b,a,c], M), predsort(order, [3,1,2], P), sort(0, @>=, [1,3,2], D),\n"
     "    S = M-P-D.\norder(O, A, B) :- compare(O, A, B).\n",
     "r(S)", "true", ["predsort(", "order(", "msort("]),
]

PORT = re.compile(r"\((\d+)\) (Call|Exit|Redo|Fail|Exception): (.*?) \? ")
# Modules whose goals would be a library's insides (a user's call shows the library goal
# unqualified, through its alias).
INSIDE = re.compile(r"\b(lists|assoc|ordsets|arx_\w+):")


def ports(plurn, folder, warm, program, query):
    with open(os.path.join(folder, "p.pl"), "w") as f:
        f.write(program)
    lines = ([warm + "."] if warm else []) + ["load_debug_on.", "consult(p).", "trace, " + query + "."]
    text = "\n".join(lines) + "\n" + "\n" * 300 + "notrace.\n"
    run = subprocess.run([plurn, "--nobanner"], input=text, capture_output=True, text=True,
                         cwd=folder, timeout=60)
    shown = [(d, p, re.sub(r"_G?\d+", "_", g)) for d, p, g in PORT.findall(run.stderr)]
    return shown, run.stdout, run.stderr


def main():
    plurn = os.path.realpath(sys.argv[1])
    failures = 0
    for name, library, program, query, warm, wanted in CASES:
        ways = {"loaded before": (warm, program), "loaded on first call": (None, program)}
        if library:
            ways["loaded by the file"] = (None, ":- use_module(library(%s)).\n%s" % (library, program))
        results = {}
        for way, (first, text) in ways.items():
            with tempfile.TemporaryDirectory() as folder:
                results[way] = ports(plurn, folder, first, text, query)
        reference, _, _ = results["loaded before"]
        problems = []
        if not reference or reference[0][1] != "Call" or reference[-1][1] != "Exit":
            problems.append("no whole run traced: %r" % (reference,))
        for text in wanted:
            if not any(text in goal for _, _, goal in reference):
                problems.append("no port shows " + text)
        for way, (shown, out, err) in results.items():
            inside = [g for _, _, g in shown if INSIDE.search(g)]
            if inside:
                problems.append("%s: a library's own goals: %s" % (way, inside[:3]))
            if shown != reference:
                problems.append("%s: %d ports against %d\n%s" % (way, len(shown), len(reference),
                                                                 err[:3000]))
        if problems:
            failures += 1
            print("FAIL %s:\n  %s" % (name, "\n  ".join(problems)))
    if failures == 0:
        print("all %d library cases passed" % len(CASES))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
