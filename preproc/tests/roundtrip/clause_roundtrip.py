#!/usr/bin/env python3
"""Read-back test of preproc on random plain clauses.

First compares preproc's operator table (as OPERATOR_LIST prints it) with the engine's
current_op/3 at start-up: the same operators with the same priorities and types.

Then generates COUNT clauses (clause_generator.py, fixed seed), translates each as a source of its
own in one preproc session, and lets the engine read every clause and what preproc wrote for
it (compare_readings.pl). Fails when:
  - the engine reads a clause that preproc refuses;
  - preproc's output for a clause the engine reads is unreadable or reads as another term;
  - preproc writes an unreadable file for any clause (one the engine refuses too), or no file
    and no error;
  - an error does not name the clause's file and a line and column inside it.
Clauses the engine refuses may be refused by preproc too.

usage: clause_roundtrip.py PLURN PREPROC OPERATOR_LIST [SEED [COUNT]]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, HERE)
import clause_generator  # noqa: E402

ERROR = re.compile(r"^(.*) at (-?\d+):(-?\d+), while reading 'c(\d+)\.pl'$")


def generate(seed, count):
    generator = clause_generator.Generator(seed)
    return [generator.clause(i) + '\n' for i in range(count)]


def run_preproc(preproc, work, clauses):
    script = []
    for i, text in enumerate(clauses):
        script.append("source 'c%d.pl'\nprolog 'c%d.gen'\n%s\0" % (i, i, text))
    script.append('haserrors\nexit\n')
    result = subprocess.run([preproc], input=''.join(script).encode('latin-1'), cwd=work,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    errors = {}
    for line in result.stderr.decode('latin-1').splitlines():
        match = ERROR.match(line)
        if match:
            message, line_no, column, case = match.groups()
            errors[int(case)] = (message, int(line_no), int(column))
    return errors, result.stderr.decode('latin-1')


def run_engine(plurn, work, count, script=os.path.join(HERE, 'compare_readings.pl')):
    """Runs the comparing script over cases/c0.. in work: each case's outcome, and the two
    readings of each case that differs."""
    shutil.copy(script, os.path.join(work, 'compare.pl'))
    with open(os.path.join(work, 'compare.pl'), 'a') as f:
        f.write(':- compare_cases(%d).\n' % count)
    result = subprocess.run([plurn, '--batch', 'compare.pl'], cwd=work, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    outcomes, readings, last = {}, {}, None
    for line in result.stdout.decode('latin-1').splitlines():
        if line.startswith('RESULT '):
            _, case, outcome = line.split()
            last = int(case)
            outcomes[last] = outcome
        elif line.startswith(('ENGINE ', 'OUTPUT ')) and last is not None:
            readings.setdefault(last, []).append(line)
    return outcomes, readings


def report_faults(faults, count, cases, noun, shown=40):
    """Prints the first faults, each case's text and what preproc wrote for it; true when any."""
    for i, text, fault in faults[:shown]:
        generated = os.path.join(cases, 'c%d.gen' % i)
        output = open(generated, encoding='latin-1').read() if os.path.exists(generated) else ''
        print('--- %s %d: %s\n%s--- written:\n%s' % (noun, i, fault, text, output))
    if faults:
        print('%d of %d %ss fail' % (len(faults), count, noun))
    return bool(faults)


def compare_operator_tables(plurn, operator_list, work):
    """The lines that only one of the two tables has, marked engine: or preproc:."""
    with open(os.path.join(work, 'operators.pl'), 'w') as f:
        f.write(":- forall(current_op(P, T, N), format('~w ~w ~w~n', [P, T, N])).\n")
    listing = subprocess.run([plurn, '--batch', 'operators.pl'], cwd=work, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    engine = set(listing.stdout.decode('latin-1').splitlines())
    preproc = set(subprocess.run([operator_list], stdout=subprocess.PIPE, timeout=60)
                  .stdout.decode('latin-1').splitlines())
    if len(engine) < 40:
        return ['engine: current_op/3 listed only %d operators' % len(engine)]
    return (['engine: ' + line for line in sorted(engine - preproc)] +
            ['preproc: ' + line for line in sorted(preproc - engine)])


def main():
    plurn, preproc = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    operator_list = os.path.abspath(sys.argv[3])
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 49
    count = int(sys.argv[5]) if len(sys.argv) > 5 else 1000
    clauses = generate(seed, count)
    work = tempfile.mkdtemp(prefix='clause_roundtrip_')
    try:
        differences = compare_operator_tables(plurn, operator_list, work)
        if differences:
            print('the operator tables differ:\n  ' + '\n  '.join(differences))
            return 1
        cases = os.path.join(work, 'cases')
        os.mkdir(cases)
        for i, text in enumerate(clauses):
            with open(os.path.join(cases, 'c%d.pl' % i), 'w', encoding='latin-1') as f:
                f.write(text)
        errors, listing = run_preproc(preproc, cases, clauses)
        outcomes, readings = run_engine(plurn, work, count)
        faults, tally = [], {}
        for i, text in enumerate(clauses):
            outcome = outcomes.get(i, 'not_compared')
            refused = i in errors
            written = os.path.exists(os.path.join(cases, 'c%d.gen' % i))
            tally[(outcome, refused)] = tally.get((outcome, refused), 0) + 1
            fault = None
            if outcome == 'not_compared':
                fault = 'the engine did not compare it'
            elif refused and written:
                fault = 'an error and an output file'
            elif refused:
                message, line, column = errors[i]
                if not (1 <= line <= text.count('\n') + 1 and column >= 0):
                    fault = 'error at %d:%d, outside the clause: %s' % (line, column, message)
                elif outcome != 'input_refused':
                    fault = 'refused: ' + message
            elif outcome == 'output_missing':
                fault = 'no output and no error'
            elif outcome in ('output_refused', 'both_refused'):
                fault = 'output unreadable'
            elif outcome == 'differs':
                fault = 'read differently\n    ' + '\n    '.join(readings.get(i, []))
            if fault:
                faults.append((i, text, fault))
        print('%d clauses: %s' % (count, ', '.join(
            '%s%s %d' % (o, ' (preproc error)' if r else '', n) for (o, r), n in sorted(tally.items()))))
        if report_faults(faults, count, cases, 'clause'):
            if 'KEEP_WORK' in os.environ:
                print('work kept in ' + work)
            return 1
        return 0
    finally:
        if 'KEEP_WORK' not in os.environ:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
