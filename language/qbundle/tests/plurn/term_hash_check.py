"""compute_term_hash/2 on plurn against the same hash written with Python's struct module.

usage: term_hash_check.py plurn libbridgelib.so libqbundle.so
"""
import os
import struct
import subprocess
import sys
import tempfile


def A(name):
    return ('atom', name)


def F(name, *args):
    return ('cmp', name, list(args))


def L(*items):
    return ('list', list(items))


VAR = ('var',)

TERMS = [
    A('abc'), F('f', A('a')), F('f', A('a'), A('a')), F('p', VAR), L(A('a'), A('b'), A('a')),
    F('f', A('a'), A('b')), F('f', A('b'), A('a')), A('hello'), ('float', 0.1), ('float', -2.75),
    ('int', -7), ('int', 123456), A('a longer name'), F('goal', ('int', 1), VAR, L(A('x'), A('y'))),
    F('g', F('h', F('i', A('deep'))), ('float', 2.5), L()), L(F('q', ('int', 3)), F('q', ('int', 3))),
]


def string_hash(name):
    data = name.encode('utf-8')
    whole = len(data) // 4 * 4
    total = sum(struct.unpack('<%dI' % (whole // 4), data[:whole])) if whole else 0
    rest = 0
    for b in data[whole:]:
        rest = rest * 256 + struct.unpack('b', bytes([b]))[0]
    return (total + rest) % 2**32


def signed32(v):
    return struct.unpack('<i', struct.pack('<I', v % 2**32))[0]


def contributions(t, out):
    kind = t[0]
    if kind == 'atom':
        out.append(signed32(string_hash(t[1]) & 0x0FFFFFFF))
    elif kind == 'int':
        out.append(t[1])
    elif kind == 'float':
        out.append(signed32(struct.unpack('<Q', struct.pack('<d', t[1]))[0] & 0xFFFFFFFF))
    elif kind == 'cmp':
        out.append(signed32((string_hash(t[1]) + 256 * len(t[2])) & 0x0FFFFFFF))
        for a in reversed(t[2]):
            contributions(a, out)
    elif kind == 'list' and not t[1]:
        contributions(A('[]'), out)  # the empty list is the atom []
    elif kind == 'list':
        for a in t[1]:
            contributions(a, out)


def term_hash(t):
    parts = []
    contributions(t, parts)
    value = sum(sorted(set(parts))) % 2**32 & 0x0FFFFFFF
    return value - 2**28 if value >= 2**27 else value  # as the 28-bit small integer shows it


def text(t):
    kind = t[0]
    if kind == 'atom':
        return "'" + t[1] + "'"
    if kind in ('int', 'float'):
        return repr(t[1])
    if kind == 'var':
        return '_'
    if kind == 'cmp':
        return "'%s'(%s)" % (t[1], ', '.join(text(a) for a in t[2]))
    return '[' + ', '.join(text(a) for a in t[1]) + ']'


def main():
    plurn, bridge, qbundle = sys.argv[1:4]
    lines = [
        "bind_all(_, []).",
        "bind_all(H, [N/A|T]) :- '$c_interface'(1, N/A, N, H), bind_all(H, T).",
        ":- '$c_interface'(0, '%s', HB, _), bind_all(HB, [gapic_module_init_gapic_bridgelib/0]),"
        " gapic_module_init_gapic_bridgelib." % bridge,
        ":- '$c_interface'(0, '%s', HQ, _), bind_all(HQ, [compute_term_hash/2])." % qbundle,
    ]
    lines += [":- compute_term_hash(%s, H), write(H), nl." % text(t) for t in TERMS]
    lines.append(":- halt.")
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, 'hash.pl'), 'w') as f:
            f.write('\n'.join(lines) + '\n')
        run = subprocess.run([plurn, '--batch', 'hash.pl'], cwd=work, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=60)
    got = run.stdout.split()
    want = [str(term_hash(t)) for t in TERMS]
    if run.returncode != 0 or got != want:
        print('plurn status', run.returncode, run.stderr)
        for t, g, w in zip(TERMS, got + [''] * len(want), want):
            print(text(t), 'got', g, 'want', w)
        return 1
    print('%d hashes agree' % len(want))
    return 0


if __name__ == '__main__':
    sys.exit(main())
