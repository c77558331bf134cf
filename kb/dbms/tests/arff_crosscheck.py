#!/usr/bin/python3
"""Loads each ARFF fixture with the table store (through arff_dump) and compares what it holds
with what liac-arff and scipy read from the same file; fixtures the table store must refuse
are refused with a message. The fixtures of CUT are also cut short at every byte: each piece
the table store loads without a message is what liac-arff reads from it.

usage: arff_crosscheck.py ARFF_DUMP FIXTURE_DIR
"""
import io
import json
import math
import os
import subprocess
import sys
import tempfile

import arff
from scipy.io import arff as scipy_arff

# fixture -> the readers that must agree with the table store, or 'refused', or the rows the
# table store keeps where the other readers differ on purpose.
FIXTURES = {
    'crlf.arff': ['liac', 'scipy'],
    'cr.arff': ['liac', 'scipy'],
    'iris_tail.arff': ['liac', 'scipy'],
    'no_final_eol.arff': ['liac', 'scipy'],
    'quoted_names.arff': ['liac'],            # scipy takes no double-quoted names
    'missing.arff': ['liac'],                 # scipy reads no string columns
    'missing_no_strings.arff': ['liac', 'scipy'],
    'percent_in_quotes.arff': ['liac'],
    'quoted_strings.arff': ['liac'],
    'dotted.arff': ['liac', 'scipy'],
    'spaced_values.arff': ['liac'],           # scipy keeps the blanks of ' b ' in the value list
    'short_row.arff': 'refused',
    'sparse.arff': 'refused',
    'truncated_header.arff': 'refused',
    'long_row.arff': 'refused',
}

# Fixtures cut at every byte: quoted values with commas and both quotes, and missing values
# in every column kind.
CUT = ['quoted_strings.arff', 'missing.arff']


def table_store(dump, path):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'table.json')
        run = subprocess.run([dump, path, out], capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            return None, run.stdout + run.stderr
        with open(out) as f:
            return json.load(f), run.stdout + run.stderr


def text_of(path):
    with open(path, newline=None) as f:  # any line ends read as line feeds
        return f.read()


def liac(path):
    d = arff.loads(text_of(path))
    attributes = [(name, 'nominal' if isinstance(kind, list) else
                   'string' if kind == 'STRING' else 'real', kind if isinstance(kind, list) else None)
                  for name, kind in d['attributes']]
    return d['relation'], attributes, [list(row) for row in d['data']]


def scipy(path):
    data, meta = scipy_arff.loadarff(io.StringIO(text_of(path)))
    attributes = []
    for name in meta.names():
        kind, values = meta[name]
        attributes.append((name, 'nominal' if kind == 'nominal' else 'real',
                           list(values) if kind == 'nominal' else None))
    rows = []
    for record in data.tolist():
        row = []
        for value in record:
            if isinstance(value, bytes):
                value = value.decode()
                row.append(None if value == '?' else value)
            else:
                row.append(None if math.isnan(value) else value)
        rows.append(row)
    return meta.name, attributes, rows


def ours_as_tuple(table):
    attributes = [(a['name'], a['kind'], a.get('values')) for a in table['attributes']]
    return table['relation'], attributes, table['rows']


def compare(name, reader, ours, theirs):
    problems = []
    for what, a, b in zip(('relation', 'attributes', 'rows'), ours, theirs):
        if a != b:
            problems.append('%s: %s differs from %s:\n  ours:   %r\n  theirs: %r' % (name, what, reader, a, b))
    return problems


def cut_problems(dump, name, path):
    """The pieces of the file, cut at every byte, that the table store loads without a message
    and other than liac-arff reads them (liac-arff refusing one included)."""
    with open(path, 'rb') as f:
        content = f.read()
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        piece = os.path.join(tmp, name)
        for n in range(len(content)):
            with open(piece, 'wb') as f:
                f.write(content[:n])
            out = os.path.join(tmp, 'table.json')
            run = subprocess.run([dump, piece, out], capture_output=True, text=True, timeout=60)
            if run.returncode != 0 or run.stderr.strip():
                continue  # refused, or the changed cells reported
            with open(out) as f:
                ours = ours_as_tuple(json.load(f))
            try:
                theirs = liac(piece)
            except Exception as e:  # pylint: disable=broad-except
                problems.append('%s cut at %d: loaded in silence, liac-arff refuses it (%s)' % (name, n, e))
                continue
            problems += compare('%s cut at %d' % (name, n), 'liac', ours, theirs)
    return problems


def main():
    dump, fixtures = sys.argv[1], sys.argv[2]
    problems = []
    for name, expected in sorted(FIXTURES.items()):
        path = os.path.join(fixtures, name)
        table, messages = table_store(dump, path)
        if expected == 'refused':
            if table is not None:
                problems.append('%s: loaded, but should be refused' % name)
            elif not messages.strip():
                problems.append('%s: refused without a message' % name)
            continue
        if table is None:
            problems.append('%s: refused: %s' % (name, messages))
            continue
        ours = ours_as_tuple(table)
        if isinstance(expected, dict):
            if ours[2] != expected['rows']:
                problems.append('%s: rows %r, expected %r' % (name, ours[2], expected['rows']))
            continue
        for reader in expected:
            theirs = (liac if reader == 'liac' else scipy)(path)
            problems += compare(name, reader, ours, theirs)
        if name in CUT:
            problems += cut_problems(dump, name, path)
    for p in problems:
        print(p)
    print('%d fixtures, %d problems' % (len(FIXTURES), len(problems)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
