#!/usr/bin/env python3
"""Edits of a class hierarchy through preproc sessions, then run by the engine.

Three sources: a.pl (no module) with class base and its subclass alt, and show/2, which calls
the virtual method name/1; b.pl (module mb) with class mid; c.pl (module mc) with class leaf
and mk/1, which makes a leaf. Each case edits some of them (a module renamed, a class moved to
another file and module, an override added or removed, a base class changed, a source
deleted) and sends the edited files, in either order, to the session that translated the
first versions, or to a new session that loads the state that one saved. The session then
translates again what pass2 lists until it lists nothing, haserrors answering *ERROR* while
it lists some. The engine consults every file and runs mk(O), show(O, N): N must be the
case's answer, the one a fresh translation of the edited sources gives; where that one
reports errors, the session must report the same. Random edits of the same hierarchy, from a
fixed seed, are checked against a fresh translation the same way.

usage: hierarchy_edits.py PLURN PREPROC
"""
import itertools
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from virtual_calls import Session  # noqa: E402

A = '''
class base { public: base(); virtual void name(term N); };
class alt : base { public: alt(); virtual void name(term N); };
base::base().
base::name(base).
alt::alt().
alt::name(alt).
show(base O, N) :- O.name(N).
'''


def module_directive(module, exports=''):
    return ':- module(%s, [%s]).\n' % (module, exports) if module else ''


def mid(module='mb', super_class='base', override=True):
    """Class mid (module None: no module directive), with its override of name/1 or without."""
    text = module_directive(module) + 'class mid : %s { public: mid(); %s};\nmid::mid().\n' % (
        super_class, 'virtual void name(term N); ' if override else '')
    return text + ('mid::name(mid).\n' if override else '')


def leaf(module='mc', override=False):
    text = module_directive(module, 'mk/1') + 'class leaf : mid { public: leaf(); %s};\nleaf::leaf().\n' % (
        'virtual void name(term N); ' if override else '')
    return text + ('leaf::name(leaf).\n' if override else '') + 'mk(O) :- O = new leaf().\n'


def mid_declared(module='mb', super_class='base'):
    """Class mid whose override another source implements."""
    return module_directive(module) + 'class mid : %s { public: mid(); virtual void name(term N); };\nmid::mid().\n' % (
        super_class)


def mid_implemented(module='me'):
    return ':- module(%s, []).\nmid::name(mid).\n' % module


def leaf_alone(module='md'):
    return ':- module(%s, []).\nclass leaf : mid { public: leaf(); };\nleaf::leaf().\n' % module


EMPTY = ''
# A source given to the session's deleted command.
DELETED = None
MK = ':- module(mc, [mk/1]).\nmk(O) :- O = new leaf().\n'

# (title, first sources, edited sources in the order sent, answer)
CASES = [
    ('module of the overriding class renamed',
     {'b.pl': mid()}, [('b.pl', mid(module='mb2'))], 'mid'),
    ('module of the leaf class renamed',
     {'b.pl': mid()}, [('c.pl', leaf(module='mc2'))], 'mid'),
    ('overriding class moved to another file and module',
     {'b.pl': mid()}, [('d.pl', mid(module='md')), ('b.pl', EMPTY)], 'mid'),
    ('overriding leaf class moved to another file and module',
     {'c.pl': leaf(override=True)}, [('d.pl', leaf(module='md', override=True)), ('c.pl', EMPTY)], 'leaf'),
    ('override added', {'b.pl': mid(override=False)}, [('b.pl', mid())], 'mid'),
    ('override removed', {'b.pl': mid()}, [('b.pl', mid(override=False))], 'base'),
    ('base class changed', {'b.pl': mid(override=False)}, [('b.pl', mid(super_class='alt', override=False))],
     'alt'),
    ('base class changed back', {'b.pl': mid(super_class='alt', override=False)},
     [('b.pl', mid(override=False))], 'base'),
    ('leaf class and its user moved, the user above the constructor', {},
     [('d.pl', ':- module(md, [mk/1]).\nclass leaf : mid { public: leaf(); };\nmk(O) :- O = new leaf().\n'
               'leaf::leaf().\n'), ('c.pl', EMPTY)], 'mid'),
    ('leaf class moved to another module, its user stays', {}, [('d.pl', leaf_alone()), ('c.pl', MK)], 'mid'),
    ('module of an override implemented apart renamed', {'b.pl': mid_declared(), 'e.pl': mid_implemented()},
     [('e.pl', mid_implemented('me2'))], 'mid'),
    ('override implemented apart moved to another module', {'b.pl': mid_declared(), 'e.pl': mid_implemented()},
     [('f.pl', mid_implemented('mf')), ('e.pl', EMPTY)], 'mid'),
    ('override implemented apart removed', {'b.pl': mid_declared(), 'e.pl': mid_implemented()},
     [('e.pl', EMPTY)], "error: can't find implementation for 'mid::name'"),
    ('source of an override implemented apart deleted', {'b.pl': mid_declared(), 'e.pl': mid_implemented()},
     [('e.pl', DELETED)], "error: can't find implementation for 'mid::name'"),
    ('source of the overriding class deleted, the class defined anew', {},
     [('b.pl', DELETED), ('d.pl', mid(module='md'))], 'mid'),
]

GOAL = 'mk(O), show(O, N)'


def sources_of(first):
    sources = {'a.pl': A, 'b.pl': mid(), 'c.pl': leaf()}
    sources.update(first)
    return sources


def send(session, name, text):
    session.send("source '%s'\nprolog '%s.gen.pl'\n%s#PRE#EOF\n\0" % (name, name[:-len('.pl')], text))


def pass2(session):
    session.send('pass2\n')
    return session.reply_until('*DONE*')[:-1]


def has_errors(session):
    session.send('haserrors\n')
    while b'\n' not in session.pending:
        session.pending += os.read(session.proc.stdout.fileno(), 4096)
    line, session.pending = session.pending.split(b'\n', 1)
    return line.decode('latin-1')


def settle(session, texts):
    """Sends what pass2 lists until it lists nothing; the faults seen on the way."""
    for _ in range(4):
        listed = pass2(session)
        if not listed:
            return []
        answer = has_errors(session)
        if answer != '*ERROR*':
            return ['pass2 listed %r and haserrors answered %s' % (listed, answer)]
        for name in listed:
            send(session, name, texts[name])
    return ['pass2 still lists sources after four rounds']


def outcome(plurn, work, session, texts):
    """What the session gives once settled: the goal's answer, its errors, or a fault."""
    faults = settle(session, texts)
    if faults:
        return faults[0]
    out, err = session.finish()
    if out == ['*ERROR*', '*EXIT*']:
        lines = err[err.rindex('Preproc Errors'):].splitlines()
        errors = [lines[i + 1] for i, line in enumerate(lines[:-1]) if line.startswith('Error ')]
        return 'error: ' + '; '.join(errors)
    if out != ['*OK*', '*EXIT*']:
        return 'preproc answered %r:\n%s' % (out, err)
    return run_engine(plurn, work, list(texts))


def run_engine(plurn, work, files):
    with open(os.path.join(work, 'run.pl'), 'w') as f:
        for name in files:
            f.write(":- ensure_loaded('%s.gen.pl').\n" % name[:-len('.pl')])
        f.write(':- initialization(((%s) -> write(N) ; write(failed)), main).\n' % GOAL)
    result = subprocess.run([plurn, '--batch', 'run.pl'], cwd=work, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return (result.stdout + result.stderr).decode('latin-1').strip()


def translate_fresh(preproc, plurn, texts):
    work = tempfile.mkdtemp(prefix='preproc-edits-fresh-')
    session = Session(preproc, work)
    try:
        for name, text in texts.items():
            send(session, name, text)
        return outcome(plurn, work, session, texts)
    finally:
        session.close()
        shutil.rmtree(work, ignore_errors=True)


def run_case(plurn, preproc, first, edits, new_session):
    """What the edits give: the goal's answer, the errors, or a fault."""
    work = tempfile.mkdtemp(prefix='preproc-edits-')
    session = Session(preproc, work)
    try:
        texts = sources_of(first)
        for name, text in texts.items():
            send(session, name, text)
        faults = settle(session, texts)
        if faults:
            return 'first translation: ' + faults[0]
        if new_session:
            session.send("save 'state.cache'\n")
            session.finish()
            session = Session(preproc, work)
            session.send("load 'state.cache'\n")
        for name, text in edits:
            if text is DELETED:
                session.send("deleted '%s'\n" % name)
                texts.pop(name)
                os.remove(os.path.join(work, name[:-len('.pl')] + '.gen.pl'))
            else:
                texts[name] = text
                send(session, name, text)
        return outcome(plurn, work, session, texts)
    finally:
        session.close()
        shutil.rmtree(work, ignore_errors=True)


def expected(got, answer):
    return got == answer or (answer.startswith('error: ') and got.startswith(answer))


# Random edits, from a fixed seed, of a hierarchy of the same shape: where mid is defined (b.pl
# or d.pl), its module (or none), its base class, its override (none, beside the class, or
# implemented apart in e.pl, module me or me2), and where leaf is defined (c.pl or g.pl), its
# module and its override. All the files that change are sent, in a random order.
STATES = list(itertools.product(['b.pl', 'd.pl'], ['mb', 'md', None], ['base', 'alt'], ['none', 'with', 'apart'],
                                ['me', 'me2'], ['c.pl', 'g.pl'], ['mc', 'mc2'], [False, True]))
RANDOM_EDITS = 48


def state_sources(state):
    mid_file, module, super_class, override, apart_module, leaf_file, leaf_module, leaf_override = state
    sources = {'a.pl': A, 'b.pl': EMPTY, 'c.pl': EMPTY, 'd.pl': EMPTY, 'e.pl': EMPTY, 'g.pl': EMPTY}
    sources[mid_file] = mid(module, super_class, override == 'with')
    if override == 'apart':
        sources[mid_file] = mid_declared(module, super_class)
        sources['e.pl'] = mid_implemented(apart_module)
    sources[leaf_file] = leaf(leaf_module, leaf_override)
    return sources


def random_edits(plurn, preproc):
    rng = random.Random(86)
    failed = 0
    for _ in range(RANDOM_EDITS):
        before, after = rng.choice(STATES), rng.choice(STATES)
        first, edited = state_sources(before), state_sources(after)
        changed = [name for name in edited if edited[name] != first[name]]
        rng.shuffle(changed)
        new_session = rng.random() < 0.5
        fresh = translate_fresh(preproc, plurn, dict(edited))
        got = run_case(plurn, preproc, first, [(name, edited[name]) for name in changed], new_session)
        if got != fresh:
            failed += 1
            print('--- %s -> %s, %s, sent %s: %s, where a fresh translation gives %s' % (
                before, after, 'a new session' if new_session else 'the same session', ', '.join(changed), got,
                fresh))
    return failed


def main():
    plurn, preproc = (os.path.abspath(arg) for arg in sys.argv[1:3])
    failed = 0
    count = 0
    for title, first, edits, answer in CASES:
        texts = sources_of(first)
        texts.update(dict(edits))
        texts = {name: text for name, text in texts.items() if text is not DELETED}
        fresh = translate_fresh(preproc, plurn, texts)
        if not expected(fresh, answer):
            print('--- %s: a fresh translation answers %r, not %s' % (title, fresh, answer))
            failed += 1
        orders = [edits] if len(edits) == 1 else [edits, edits[::-1]]
        for order in orders:
            for new_session in (False, True):
                count += 1
                got = run_case(plurn, preproc, first, order, new_session)
                if got != fresh or not expected(got, answer):
                    failed += 1
                    print('--- %s, %s, sent %s: %s, where a fresh translation gives %s' % (
                        title, 'a new session' if new_session else 'the same session',
                        ', '.join(name for name, _ in order), got, fresh))
    failed += random_edits(plurn, preproc)
    count += RANDOM_EDITS
    print('%d of %d edits run as a fresh translation does' % (count - failed, count))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
