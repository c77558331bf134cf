#!/usr/bin/env python3
"""Sources with op directives through preproc, read back by the engine.

Each case is a source of plain clauses with op directives: a table of chosen cases, then
random ones (fixed seed) that define a few operators and use them in one clause, then as many
that also take preproc's own names and priority 1000 and use terms as list elements. preproc
translates each case in a session of its own; the engine reads the source and what preproc
wrote, running the op/3 goals of directives as it reads (read_with_operators.pl). Fails when:
  - the engine reads a source that preproc refuses, or reads it as other terms than preproc's
    output, or cannot read preproc's output;
  - a case marked with an error is not refused with that error.
Sources the engine refuses may be refused by preproc, or written so that the engine reads them.

usage: op_directives.py PLURN PREPROC [SEED [COUNT]]
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'roundtrip'))
from clause_roundtrip import report_faults, run_engine  # noqa: E402

# (source, error preproc must give or None)
CASES = [
    (":- op(700, xfx, ===>).\nrule(a ===> b).\n", None),
    (":- op(700, xfx, (===>)).\nrule(a ===> b, (===>)).\n", None),
    (":- op(700, xfx, [===>, <===]).\nrule(a ===> b, c <=== d).\n", None),
    (":- op(700, xfx, aa), op(700, xfx, bb).\nr(x aa y, y bb z).\n", None),
    (":- op(700, xfx, 'a b').\nx(a 'a b' b).\n", None),
    (":- op(200, fy, 'p q').\nx('p q' a, 'p q' 'p q' b).\n", None),
    (":- op(200, xf, 's t').\nx(a 's t', f(b 's t')).\n", None),
    (":- op(200, xfy, -).\nt(X) :- X = a - b - c.\nu(a - (b - c), (a - b) - c).\n", None),
    ("x(a - b - c).\n:- op(200, xfy, -).\ny(a - b - c, 2 - 1 - 1).\n", None),
    (":- op(400, xfx, +).\nx(a + b * c, (a + b) + c).\n", None),
    (":- op(700, xfx, ===>).\na(x ===> y).\n:- op(0, xfx, ===>).\nb(===>(x, y)).\n", None),
    (":- op(100, yfx, ^).\nx(a ^ b ^ c, - a ^ b).\n", None),
    (":- op(1150, fx, table).\n:- table foo/1.\nfoo(1).\n", None),
    (":- op(700, xfx, =).\np(X) :- X = a, Y = b, X \\= Y.\n", None),
    (":- op(900, xfy, =>).\nr(a => b => c).\n", None),
    (":- op(300, yf, @@).\nx(a @@ @@, f(a @@)).\n", None),
    (":- op(0, yfx, *).\n:- op(200, xf, *).\nx(a *).\n", None),
    (":- op(1, xf, *).\nx(a * b).\n", "operator '*' can't be both an infix and a postfix operator"),
    (":- op(1000, xfy, ',').\n", "operator ',' can't be changed"),
    (":- op(1300, xfx, foo).\n", "operator priority must be from 0 to 1200, not 1300"),
    (":- op(700, xff, foo).\n", "unsupported operator kind 'xff'"),
    (":- op(700, xfx, []).\nx([]).\n", None),
    (":- op(700, xfx, '[]').\nx([]).\n", None),
    (":- op(700, xfx, {}).\n", "'{}' can't be an operator"),
    (":- op(700, xfx, ab), op(700, xfx, 'ab').\nx(a ab b, c 'ab' d).\n", None),
    (":- op(200, xfy, ::).\nx(a :: b :: c).\n", None),
    # '#' made a prefix operator applies as in the engine; only #PRE# and #def# are markers
    (":- op(700, fx, #).\nu(# a).\nv(# PRE, # def, [# a], #(b)).\n", None),
    (":- op(700, xfx, #).\nu(a # b).\n", None),
    # preproc's own ':=' and '#' are unknown to the engine: a postfix operator may take their names
    (":- op(200, xf, :=).\ns(a :=).\n", None),
    (":- op(200, xf, #).\ns(a #, f(b #)).\n", None),
    (":- op(200, xf, :=), op(700, xfx, :=).\n", "operator ':=' can't be both an infix and a postfix operator"),
    # list elements and tails up to priority 1000, a postfix operator at any
    (":- op(1000, yfx, spy).\nw([a spy b]).\n", None),
    (":- op(1000, yfx, spy).\nw([a spy b, c], [a|b spy c], [a, b spy c spy d|e]).\n", None),
    (":- op(1000, xfx, spz), op(1000, fx, pfx).\nw([a spz b|c], [pfx a, pfx b]).\n", None),
    (":- op(1000, xfy, spx), op(1000, fy, pfy).\nw([a spx b], [pfy a]).\n", None),
    (":- op(1100, xf, post).\nw([a post], [a = b post|c post]).\n", None),
    (":- op(1001, yfx, over).\nw([a over b]).\n", "list element (a over b) wrong priority: above 1000 it needs brackets"),
    ("w([a :- b]).\n", "list element (a :- b) wrong priority: above 1000 it needs brackets"),
    (":- op(1000, yfx, spy).\nw(f(a spy b)).\n", "argument (a spy b) wrong priority: above 999 it needs brackets"),
    # after a prefix operator, a prefix operator whose name starts with an infix one's ('@', '<')
    (":- op(500, fx, @@), op(700, fy, <~).\nx(\\+ @@ - f(c), \\+ <~ X, <~ <~ b).\n", None),
]

NAMES = ['===>', '<~', '~~', '**', '-', '+', '*', '^', ':', 'foo', 'bar', "'a b'", "'p q'", '@@', '$$', '\\\\']
KINDS = {'xfx': 'infix', 'xfy': 'infix', 'yfx': 'infix', 'fy': 'prefix', 'fx': 'prefix', 'xf': 'postfix',
         'yf': 'postfix'}
STANDARD = [('+', 'infix'), ('-', 'infix'), ('-', 'prefix'), ('*', 'infix'), ('=', 'infix'), (':', 'infix'),
            ('^', 'infix'), ('\\+', 'prefix')]


# The wider batch: also preproc's own names and priority 1000, and terms as list elements.
WIDE_NAMES = NAMES + ['#', ':=']
PRIORITIES = [0, 100, 200, 400, 500, 700, 999, 1100]
WIDE_PRIORITIES = PRIORITIES + [1000, 1000]


def random_case(rng, wide=False):
    """A few op directives, then two clauses that use the operators where their kinds stand."""
    uses, lines = list(STANDARD), []
    for _ in range(rng.randint(1, 3)):
        name = rng.choice(WIDE_NAMES if wide else NAMES)
        kind = rng.choice(list(KINDS))
        priority = rng.choice(WIDE_PRIORITIES if wide else PRIORITIES)
        if priority:
            uses.append((name, KINDS[kind]))
        lines.append(':- op(%d, %s, %s).' % (priority, kind, rng.choice([name, '(%s)' % name, '[%s]' % name])))

    def term(depth):
        if depth == 0 or rng.random() < 0.25:
            return rng.choice(['a', 'b', 'X', '1', 'f(c)', '[a|b]'])
        if rng.random() < 0.25:
            return '(%s)' % term(depth - 1)
        if wide and rng.random() < 0.2:
            return rng.choice(['[%s]', '[%s, a]', '[a|%s]', '[a, %s|b]']) % term(depth - 1)
        name, kind = rng.choice(uses)
        if kind == 'prefix':
            return '%s %s' % (name, term(depth - 1))
        if kind == 'postfix':
            return '%s %s' % (term(depth - 1), name)
        return '%s %s %s' % (term(depth - 1), name, term(depth - 1))
    lines.append('x(%s).' % term(3))
    lines.append('y(X) :- X = (%s).' % term(3))
    return '\n'.join(lines) + '\n'


ERROR = re.compile(r"^(.*) at (-?\d+):(-?\d+), while reading 'c(\d+)\.pl'$")


def run_preproc(preproc, cases_dir, i, text):
    script = "source 'c%d.pl'\nprolog 'c%d.gen'\n%s\0haserrors\nexit\n" % (i, i, text)
    result = subprocess.run([preproc], input=script.encode('latin-1'), cwd=cases_dir,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    for line in result.stderr.decode('latin-1').splitlines():
        match = ERROR.match(line)
        if match:
            return match.group(1)
    return None


def main():
    plurn, preproc = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 59
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 200
    rng = random.Random(seed)
    cases = list(CASES) + [(random_case(rng), None) for _ in range(count)]
    wide = random.Random(seed + 1)
    cases += [(random_case(wide, wide=True), None) for _ in range(count)]
    work = tempfile.mkdtemp(prefix='op_directives_')
    try:
        cases_dir = os.path.join(work, 'cases')
        os.mkdir(cases_dir)
        errors = {}
        for i, (text, _) in enumerate(cases):
            with open(os.path.join(cases_dir, 'c%d.pl' % i), 'w', encoding='latin-1') as f:
                f.write(text)
            errors[i] = run_preproc(preproc, cases_dir, i, text)
        outcomes, readings = run_engine(plurn, work, len(cases),
                                        os.path.join(HERE, 'read_with_operators.pl'))
        faults, tally = [], {}
        for i, (text, expected_error) in enumerate(cases):
            outcome, error = outcomes.get(i, 'not_compared'), errors[i]
            tally[outcome] = tally.get(outcome, 0) + 1
            fault = None
            if expected_error is not None:
                if error != expected_error:
                    fault = 'expected the error "%s", got %s' % (expected_error, error)
            elif outcome == 'not_compared':
                fault = 'the engine did not compare it'
            elif outcome == 'refused':
                pass
            elif error is not None:
                fault = 'refused: ' + error
            elif outcome in ('missing', 'unreadable'):
                fault = 'output ' + outcome
            elif outcome == 'differs':
                fault = 'read differently\n    ' + '\n    '.join(readings.get(i, []))
            if fault:
                faults.append((i, text, fault))
        if os.environ.get('VERBOSE'):  # every case's outcome and preproc's error
            for i in range(len(cases)):
                print(i, outcomes.get(i), errors[i])
        print('%d cases: %s' % (len(cases), ', '.join('%s %d' % kv for kv in sorted(tally.items()))))
        return 1 if report_faults(faults, len(cases), cases_dir, 'case', shown=30) else 0
    finally:
        if 'KEEP_WORK' not in os.environ:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
