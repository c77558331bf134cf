#!/usr/bin/python3
"""Loads ARFF files with the table store (through arff_dump) and compares what it holds with
what liac-arff (and scipy, where it reads the file) reads from the same file.

- Each fixture loads as the readers named for it read it, or is refused with a message.
- The fixtures of CUT are cut short at every byte; those of MUTATE have every byte dropped,
  replaced by each character of ALPHABET, and each character inserted before it and at the end.
  The rows of SHAPES are appended to small headers. Each such file the table store loads without
  a message reads as liac-arff reads it; a file liac-arff refuses is refused, or loaded with a
  message. Files of the forms the table store reads on purpose otherwise (DELIBERATE) are
  counted apart.
- liac-arff's writer writes files of random values holding the characters it escapes: each
  loads, as liac-arff reads it.

usage: arff_crosscheck.py ARFF_DUMP FIXTURE_DIR
"""
import collections
import io
import json
import math
import os
import random
import re
import subprocess
import sys
import tempfile

import arff
from scipy.io import arff as scipy_arff

# fixture -> the readers that must agree with the table store, or 'refused'.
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

# Quoted values with commas and both quotes, missing values in every column kind, quoted names.
CUT = ['quoted_strings.arff', 'missing.arff', 'quoted_names.arff']
MUTATE = ['quoted_strings.arff', 'missing.arff', 'quoted_names.arff', 'iris_tail.arff']
# The characters that mean something to an ARFF reader, and two that mean nothing.
ALPHABET = ",'\"%{}?\\ \t\n\0.ex"

# Rows beside headers of a real and a string column, and of a real and a nominal column.
SHAPES = {
    '@relation r\n@attribute a real\n@attribute s string\n@data\n': [
        "1,'abc'def", "2,'a''b'", "4,'p'  'q'", "3,x'hi, there'", "4,?{,plain", "4,?{", "5,a}",
        "1,'ab\0cd'", "1,ab\0", "\0", "1,2%e3", "2%e3,x", "1,'?'", '1,"?"', "1,?", "1, '?' ",
        "1,'it''s'", "1,'x'%", "1,'x' % note", "1,x % note", "  % 1,x", "%1,x", "1e400,x", "1e-400,x",
        "-1e-320,x", "nan,x", "inf,x", "1,'a\\'b'", "1,'a\\'", "1,\"a\\\"b\"", "1,'a\"b'",
        "1%,'x'", "1,'50% off' % c", "1,'a\\'%b'", "1,x%y", "1,\"%\"%'", "?%,x", "1,?%", "1,'x'%'",
        # a backslash inside quotes escapes the one character after it
        "1,'a\\tb' % c", "1,'C:\\data' % it's", "1,'a\\b'%'", "1,'\\\\' % x", "1,'\\%'%x",
        "1,'a\\%b\\'' % c'", "1,a\\b % c", "1,'x\\'", "1,\"a\\b\" % \"", "1,'\\a\\'\\\\' %",
    ],
    '@relation r\n@attribute a real\n@attribute c {\'?\', a, \'b c\'}\n@data\n': ["1,'?'", "1,?", "1,a"],
    '@relation r\n@attribute a real\n@attribute c {a, \'b c\', \'d\'\'e\'}\n@data\n': [
        "1,a", "1,'b c'", "1,'a'b", "1,a'b'", "1,?", "1,a%", "1,'b c'%x", "1,a % comment", "1,'b%c'",
        "1,'b\\ c' % x", "1,'\\a' % 'x", "1,'d\\'e'%",
    ],
    "@relation 'r'x\n@attribute a real\n@data\n": ['1'],
    '@relation r\n@attribute \0a real\n@data\n': ['1'],
    '@relation r\n@attribute a real % a note\n@data\n': ['1'],
    '@relation r\n@attribute a%b real\n@data\n': ['1'],
    "@relation r % note\n@attribute 'a%b' real%\n@attribute c {x, 'y%z'} % note\n@data % rows\n": [
        "1,x", "2,'y%z'", "3,x%", "4%,x",
    ],
}

# The characters liac-arff's writer escapes or quotes, and two it writes as they are. (It writes
# braces and "?" unquoted, which the table store refuses on purpose.)
WRITER_ALPHABET = "ab %'\"\\\t,"


def written_by_liac(rng, count):
    """Files liac-arff's writer makes of string, nominal and real values drawn from
    WRITER_ALPHABET."""
    def text():
        return ''.join(rng.choice(WRITER_ALPHABET) for _ in range(rng.randint(1, 6)))
    files = []
    for _ in range(count):
        values = sorted({text().strip() or 'v' for _ in range(3)})
        rows = [[text(), rng.choice(values), rng.choice([None, round(rng.uniform(-9, 9), 3)])] for _ in range(4)]
        table = {'relation': 'r', 'attributes': [('s', 'STRING'), ('c', values), ('a', 'REAL')], 'data': rows}
        files.append(('liac-arff wrote %r' % rows, arff.dumps(table).encode()))
    return files


def run_dump(dump, paths):
    """What the table store makes of each file: {path: {'loaded', 'messages', 'table'}}."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'tables.jsonl')
        subprocess.run([dump, out], input='\n'.join(paths) + '\n', text=True, check=True, timeout=300)
        with open(out) as f:
            results = [json.loads(line) for line in f]
    return {r['file']: r for r in results}


def text_of(path):
    with open(path, newline=None) as f:  # any line ends read as line feeds
        return f.read()


def liac(path):
    return liac_text(text_of(path))


def liac_text(text):
    d = arff.loads(text)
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


def variants(content):
    """The file cut, with each byte dropped or replaced, and with text inserted at every byte."""
    for n in range(len(content) + 1):
        if n < len(content):
            yield content[:n] + content[n + 1:]
        for c in ALPHABET:
            c = c.encode()
            if n < len(content) and content[n:n + 1] != c:
                yield content[:n] + c + content[n + 1:]
            yield content[:n] + c + content[n:]


def quoted_value(s):
    """s quoted as liac-arff's writer quotes it (a "%" escaped too: liac-arff's header reader
    takes it for a comment)."""
    return "'" + s.replace('\\', '\\\\').replace("'", "\\'").replace('%', '\\%') + "'"


def quoted_name(s):
    """s as a name, quoted unless it is a plain word (liac-arff's header reader can take the
    quotes of a quoted name and of a value with an escaped quote after it for one name)."""
    if re.fullmatch(r'[A-Za-z_][A-Za-z0-9_]*', s):
        return s
    return '"%s"' % s if "'" in s else "'%s'" % s


DATA_LINE = re.compile(r'@[ \t\r\n]*data\b[^\n]*(?:\n|$)', re.I)
VALUE = re.compile(r"""[ \t]*('(?:\\.|[^'\\])*'|"(?:\\.|[^"\\])*"|[^,]*)""")


def split_at_data(text):
    m = DATA_LINE.search(text)
    return (text[:m.end()], text[m.end():]) if m else (text, '')


def header_as_read(text, ours):
    """The file with the header the table store read, written as liac-arff reads headers (one
    declaration a line, quoted names, whole type words), before the file's own data section."""
    relation, attributes, _ = ours
    lines = ['@relation ' + quoted_name(relation)]
    for name, kind, values in attributes:
        kind = '{%s}' % ', '.join(quoted_value(v) for v in values) if kind == 'nominal' else kind.upper()
        lines.append('@attribute %s %s' % (quoted_name(name), kind))
    return '\n'.join(lines) + '\n@data\n' + split_at_data(text)[1]


def row_as_read(line):
    """A data row as liac-arff reads it: inside quotes a backslash only before a quote or a
    backslash; unquoted values with blanks inside quoted."""
    if line.strip().startswith('%'):
        return line
    values, i = [], 0
    while True:
        m = VALUE.match(line, i)
        value = m.group(1)
        if value[:1] in ('"', "'"):
            inner = re.sub(r'\\(.)', lambda e: e.group(0) if e.group(1) in '\\\'"' else e.group(1), value[1:-1])
            value = value[0] + inner + value[-1:]
        elif re.search(r'\S[ \t]+\S', value):
            value = quoted_value(value.strip())
        values.append(value)
        i = m.end()
        if i >= len(line) or line[i] != ',':
            values[-1] += line[i:]
            return ','.join(values)
        i += 1


def values_as_read(text, _):
    head, rows = split_at_data(text)
    return head + '\n'.join(row_as_read(line) for line in rows.split('\n'))


def line_without_comment(line):
    """The line up to a "%" outside quotes: a quote opens at the start of a name or value (at the
    line's start or after a blank or one of ",{}@"), a backslash inside quotes makes the next
    character literal. liac-arff takes only whole lines as comments."""
    quote, escaped, prev = None, False, ''
    for i, c in enumerate(line):
        if quote:
            if escaped:
                escaped = False
            elif c == '\\':
                escaped = True
            elif c == quote:
                quote = None
        elif c == '%':
            return line[:i]
        elif c in '\'"' and (prev == '' or prev in ' \t,{}@'):
            quote = c
        prev = c
    return line


def comments_dropped(text):
    return '\n'.join(line_without_comment(line) for line in text.split('\n'))


# The readings of a file that liac-arff may give as the table store reads it: the file itself,
# then the file with what the table store reads on purpose otherwise written as liac-arff reads
# it (the header as tokens rather than lines, backslashes inside quotes before any character,
# unquoted values with blanks inside, comments at the end of a line).
def names_stripped(ours):
    """The relation and attribute names with the quotes at their ends dropped, as liac-arff
    reads any name."""
    relation, attributes, rows = ours
    return (relation.strip('\'"'), [(name.strip('\'"'), kind, values) for name, kind, values in attributes], rows)


READINGS = [
    ('as written', lambda text, ours: text),
    ('header read as tokens', header_as_read),
    ('values read as written', values_as_read),
    ('header and values', lambda text, ours: values_as_read(header_as_read(text, ours), ours)),
]
# each also with the comments that end lines dropped first
READINGS += [(reason + ', comments dropped', lambda text, ours, reading=reading: reading(comments_dropped(text), ours))
             for reason, reading in READINGS]
# and the readings of names: as the table store reads them, or with the quotes at their ends
# dropped (a name quoted in the other quote).
NAMES = [('', lambda ours: ours), (', names with quotes at their ends', names_stripped)]


def why(error):
    try:
        return str(error)
    except Exception:  # pylint: disable=broad-except  (liac-arff's messages may not format)
        return type(error).__name__


def judge(label, result, path, counts):
    """Problems of one file the table store read: loaded in silence, yet not as liac-arff."""
    if not result['loaded']:
        counts['refused'] += 1
        return [] if result['messages'].strip() else ['%s: refused without a message' % label]
    if result['messages'].strip():
        counts['loaded with a message'] += 1
        return []
    ours = ours_as_tuple(result['table'])
    text = text_of(path)
    for reason, reading in READINGS:
        for names, named in NAMES:
            try:
                if liac_text(reading(text, ours)) == named(ours):
                    counts['loaded as liac-arff reads it' + ('' if reason == 'as written' else ', ' + reason) + names] += 1
                    return []
            except Exception:  # pylint: disable=broad-except
                pass
    try:
        return compare(label, 'liac', ours, liac(path))
    except Exception as e:  # pylint: disable=broad-except
        return ['%s: loaded in silence, liac-arff refuses it (%s)' % (label, why(e))]


def check_files(dump, tmp, files, counts, must_load=False):
    """files: (label, bytes) pairs, each judged; with must_load, a refused file is a problem."""
    paths = []
    for i, (_, content) in enumerate(files):
        path = os.path.join(tmp, '%d.arff' % i)
        with open(path, 'wb') as f:
            f.write(content)
        paths.append(path)
    results = run_dump(dump, paths)
    problems = []
    for (label, _), path in zip(files, paths):
        result = results[path]
        if must_load and not result['loaded']:
            problems.append('%s: refused: %s' % (label, result['messages']))
        problems += judge(label, result, path, counts)
    return problems


def main():
    dump, fixtures = sys.argv[1], sys.argv[2]
    problems = []
    paths = {name: os.path.join(fixtures, name) for name in FIXTURES}
    results = run_dump(dump, list(paths.values()))
    for name, expected in sorted(FIXTURES.items()):
        result = results[paths[name]]
        if expected == 'refused':
            if result['loaded']:
                problems.append('%s: loaded, but should be refused' % name)
            elif not result['messages'].strip():
                problems.append('%s: refused without a message' % name)
            continue
        if not result['loaded']:
            problems.append('%s: refused: %s' % (name, result['messages']))
            continue
        if result['messages'].strip():
            problems.append('%s: messages: %s' % (name, result['messages']))
        for reader in expected:
            theirs = (liac if reader == 'liac' else scipy)(paths[name])
            problems += compare(name, reader, ours_as_tuple(result['table']), theirs)

    files = []
    for name in CUT:
        with open(paths[name], 'rb') as f:
            content = f.read()
        files += [('%s cut at %d' % (name, n), content[:n]) for n in range(len(content))]
    for name in MUTATE:
        with open(paths[name], 'rb') as f:
            content = f.read()
        files += [('%s mutated: %r' % (name, v), v) for v in variants(content)]
    for header, rows in SHAPES.items():
        files += [('%r' % (header + row), (header + row + '\n').encode()) for row in rows]
    written = written_by_liac(random.Random(20261216), 300)
    counts = collections.Counter()
    with tempfile.TemporaryDirectory() as tmp:
        problems += check_files(dump, tmp, files, counts)
        problems += check_files(dump, tmp, written, counts, must_load=True)
    files += written

    for p in problems:
        print(p)
    print('%d fixtures, %d files cut, mutated or extended: %s' %
          (len(FIXTURES), len(files), ', '.join('%d %s' % (n, what) for what, n in sorted(counts.items()))))
    print('%d problems' % len(problems))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
