#!/usr/bin/env python3
"""Sources with classes and virtual methods through preproc, then run by the engine.

Each case is a set of sources. A preproc session translates them as a driver does: every
source once, then those that pass2 lists, until it lists none; haserrors must answer *OK*.
The engine then consults what preproc wrote and runs check/0, whose output must be the
case's; no warning or error may appear. A second run must reuse the compiled files (.w) the
first one wrote and give the same output. The README's example runs the same way.

usage: virtual_calls.py PLURN PREPROC README
"""
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

ANIMALS = r'''
:- module(zoo, [speak/3, describe/2, greet/1, make/2]).
class animal {
public:
    int Legs;
    animal(int L);
    virtual void sound(term S);
    virtual void legs(int N);
    virtual void greet();
    void describe(term D);
};
class dog : animal {
public:
    dog(int L);
    virtual void sound(term S);
};
class puppy : dog {
public:
    puppy(int L);
};
class tiny : puppy {
public:
    tiny(int L);
    virtual void legs(int N);
    virtual void greet();
};
animal::animal(L) :- Legs := L.
animal::sound(S) :- S = noise.
animal::legs(N) :- N = Legs.
animal::greet :- write(hello).
animal::describe(D) :- sound(S), legs(N), D = S/N.
dog::dog(L) :- Legs := L.
dog::sound(S) :- S = woof.
puppy::puppy(L) :- Legs := L.
tiny::tiny(L) :- Legs := L.
tiny::legs(N) :- N is Legs - 1.
tiny::greet :- write(hi).
speak(animal A, S, N) :- A.sound(S), A.legs(N).
describe(animal A, D) :- A.describe(D).
greet(animal A) :- A.greet().
make(animal, A) :- A = new animal(4).
make(dog, A) :- A = new dog(4).
make(puppy, A) :- A = new puppy(4).
make(tiny, A) :- A = new tiny(4).
'''

ANIMALS_CHECK = r'''
check :-
    forall(member(K, [animal, dog, puppy, tiny]),
           ( make(K, A), speak(A, S, N), describe(A, D), greet(A),
             write(' '), write(K/S/N-D), nl )).
'''

# Three sources: two modules and a file without a module directive, each calling virtual
# methods on objects of classes that the others define.
ZOO = r'''
:- module(zoo, [speak/3]).
class animal {
public:
    int Legs;
    animal(int L);
    virtual void sound(term S);
    virtual void legs(int N);
};
animal::animal(L) :- Legs := L.
animal::sound(S) :- S = noise.
animal::legs(N) :- N = Legs.
speak(animal A, S, N) :- A.sound(S), A.legs(N).
'''

FARM = r'''
:- module(farm, [farm_sound/2, farm_make/2]).
:- use_module('$SRC_DIR/zoo').
class dog : animal {
public:
    dog(int L);
    virtual void sound(term S);
};
class cat : animal {
public:
    int Lives;
    cat(int L);
    virtual void legs(int N);
};
dog::dog(L) :- Legs := L.
dog::sound(S) :- S = woof.
cat::cat(L) :- Legs := L, Lives := 9.
cat::legs(N) :- N is Legs + Lives.
farm_sound(animal A, S) :- A.sound(S).
farm_make(dog, A) :- A = new dog(4).
farm_make(cat, A) :- A = new cat(4).
'''

PETS = r'''
:- use_module('$SRC_DIR/farm').
class puppy : dog {
public:
    puppy(int L);
};
class kitten : cat {
public:
    kitten(int L);
    void sound(term S);
};
puppy::puppy(L) :- Legs := L.
kitten::kitten(L) :- Legs := L, Lives := 1.
kitten::sound(S) :- S = mew.
pet_make(puppy, A) :- A = new puppy(2).
pet_make(kitten, A) :- A = new kitten(2).
pet_legs(animal A, N) :- A.legs(N).
'''

SPLIT_CHECK = r'''
check :-
    forall(( member(K, [dog, cat]), farm_make(K, A) ; member(K, [puppy, kitten]), pet_make(K, A) ),
           ( speak(A, S, N), farm_sound(A, S1), pet_legs(A, N1),
             write(K/S/N/S1/N1), nl )).
'''

# The shape of a program with no module directive at all, objects given as terms, and an
# abstract method that no class implements.
PLAIN_ANIMALS = r'''
class animal {
public:
    int Legs;
    virtual void sound(term S);
    abstract virtual void tail(term T);
};
class dog : animal {
public:
    int Age;
    virtual void sound(term S);
};
class puppy : dog {
};
animal::sound(S) :- S = generic.
dog::sound(S) :- S = woof.
'''

PLAIN_USE = r'''
speak(animal A, S) :- A.sound(S).
tail(animal A, T) :- A.tail(T).
'''

PLAIN_CHECK = r'''
check :-
    forall(member(A, [animal(4), dog(4, 3), puppy(4, 1)]),
           ( speak(A, S), ( tail(A, T) -> true ; T = none ), write(S/T), nl )).
'''

CASES = [
    ('hierarchy of four classes in one module', [('zoo', ANIMALS)], ANIMALS_CHECK,
     'hello animal/noise/4-noise/4\nhello dog/woof/4-woof/4\nhello puppy/woof/4-woof/4\n'
     'hi tiny/woof/3-woof/3\n'),
    ('classes split over modules and files', [('zoo', ZOO), ('farm', FARM), ('pets', PETS)], SPLIT_CHECK,
     'dog/woof/4/woof/4\ncat/noise/13/noise/13\npuppy/woof/2/woof/2\nkitten/mew/3/mew/3\n'),
    ('the same, sent in the other order', [('pets', PETS), ('farm', FARM), ('zoo', ZOO)], SPLIT_CHECK,
     'dog/woof/4/woof/4\ncat/noise/13/noise/13\npuppy/woof/2/woof/2\nkitten/mew/3/mew/3\n'),
    ('sources without a module directive', [('animals', PLAIN_ANIMALS), ('use', PLAIN_USE)], PLAIN_CHECK,
     'generic/none\nwoof/none\nwoof/none\n'),
]


class Session:
    """A preproc process driven over its standard streams."""

    def __init__(self, preproc, work):
        self.err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([preproc], cwd=work, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.err)
        self.pending = b''

    def send(self, text):
        self.proc.stdin.write(text.encode('latin-1'))
        self.proc.stdin.flush()

    def reply_until(self, last, timeout=60):
        deadline = time.time() + timeout
        lines = []
        while True:
            while b'\n' in self.pending:
                line, self.pending = self.pending.split(b'\n', 1)
                lines.append(line.decode('latin-1'))
                if lines[-1] == last:
                    return lines
            left = deadline - time.time()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                raise RuntimeError('preproc gave no %s (so far: %r)' % (last, lines))
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                raise RuntimeError('preproc ended before %s (so far: %r)' % (last, lines))
            self.pending += chunk

    # The driver's naming: the module of source x is x.gen (what use_module('$SRC_DIR/x')
    # depends on), written to x.pl, which the engine finds under $SRC_DIR.
    def translate(self, name, text):
        self.send("source '%s.gen'\nprolog '%s.pl'\n%s#PRE#EOF\n\0" % (name, name, text))

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def finish(self):
        self.send('haserrors\nexit\n')
        out = self.reply_until('*EXIT*')
        self.proc.communicate(timeout=60)
        self.err.seek(0)
        return out, self.err.read().decode('latin-1')


def translate_all(preproc, work, sources):
    """Translates the sources as a driver does; the names of the files written, or a fault."""
    session = Session(preproc, work)
    try:
        return translate_in(session, sources)
    except RuntimeError as error:
        return None, str(error)
    finally:
        session.close()


def translate_in(session, sources):
    texts = dict(sources)
    for name, text in sources:
        session.translate(name, text)
    for _ in range(3):
        session.send('pass2\n')
        again = session.reply_until('*DONE*')[:-1]
        if not again:
            break
        for key in again:
            name = key[:-len('.gen')]
            session.translate(name, texts[name])
    else:
        return None, 'pass2 still lists sources after three rounds'
    out, err = session.finish()
    if out != ['*OK*', '*EXIT*']:
        return None, 'preproc answered %r:\n%s' % (out, err)
    return [name + '.pl' for name, _ in sources], None


def run_engine(plurn, work, files, check):
    with open(os.path.join(work, 'run.pl'), 'w') as f:
        f.write(':- initialization(check, main).\n')
        for name in files:
            f.write(":- ensure_loaded('%s').\n" % name)
        f.write(check)
    env = dict(os.environ, SRC_DIR=work)
    result = subprocess.run([plurn, '--batch', 'run.pl'], cwd=work, stdin=subprocess.DEVNULL, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return result.returncode, result.stdout.decode('latin-1'), result.stderr.decode('latin-1')


def compiled_stamps(work, files):
    compiled = [f[:-len('.pl')] + '.w' for f in files]
    return {f: os.stat(os.path.join(work, f)).st_mtime_ns
            for f in compiled if os.path.exists(os.path.join(work, f))}


def run_case(plurn, preproc, title, sources, check, expected):
    """The faults of one case: an empty list when it runs as its sources say."""
    work = tempfile.mkdtemp(prefix='preproc-dispatch-')
    try:
        files, fault = translate_all(preproc, work, sources)
        if fault:
            return [fault]
        faults = []
        stamps = None
        for run in ('first run', 'run from the compiled files'):
            status, out, err = run_engine(plurn, work, files, check)
            noise = re.search(r'(?i)warning|error|undefined', out + err)
            if status != 0 or out != expected or noise:
                written = ''.join('--- %s:\n%s' % (f, open(os.path.join(work, f)).read()) for f in files)
                faults.append('%s: status %d, output\n%s--- expected\n%s--- stderr\n%s%s'
                              % (run, status, out, expected, err, written))
                break
            if stamps is None:
                stamps = compiled_stamps(work, files)
                if len(stamps) != len(files):
                    faults.append('the first run left no compiled file for some of %s' % files)
                    break
            elif compiled_stamps(work, files) != stamps:
                faults.append('the second run compiled the sources again')
        return faults
    finally:
        shutil.rmtree(work, ignore_errors=True)


def readme_example(readme):
    """The source of the README's example of virtual methods and what its check writes."""
    text = open(readme, encoding='utf-8').read()
    section = text[text.index('\n## preproc\n'):]
    section = section[:section.index('\n## ', 1)]
    source = re.search(r'```prolog\n(.*?)```', section, re.S).group(1)
    shown = re.search(r'`main` writes `([^`]*)`', section).group(1)
    return source, '\ncheck :- main.\n', shown + '\n'


def main():
    plurn, preproc, readme = (os.path.abspath(arg) for arg in sys.argv[1:4])
    cases = list(CASES)
    source, check, expected = readme_example(readme)
    cases.append(("the README's example", [('zoo', source)], check, expected))
    failed = 0
    for title, sources, check, expected in cases:
        faults = run_case(plurn, preproc, title, sources, check, expected)
        for fault in faults:
            print('--- %s: %s' % (title, fault))
        failed += bool(faults)
    print('%d of %d cases run as their sources say' % (len(cases) - failed, len(cases)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
