#!/usr/bin/env python3
"""Random plain clauses for the read-back test: operators of every type and priority of the
standard table (prefix operators before numbers, brackets and other operators, every mix of
infix priorities), quoted atoms with escapes and continued lines, character codes, numbers in
every notation, strings, lists with tails, curly terms, the soft cut, div, xor and the
declaration operators. The same seed gives the same clauses.

usage: clause_generator.py SEED COUNT   (one clause per record, records separated by NUL)
"""
import random
import sys

# name -> (priority, type) for the infix and postfix operators; prefix ones separately.
INFIX = [
    (1200, 'xfx', [':-', '-->']), (1100, 'xfy', [';']), (1050, 'xfy', ['->', '*->']), (1000, 'xfy', [',']),
    (700, 'xfx', ['=', '\\=', '==', '\\==', '@<', '@=<', '@>', '@>=', '=..', 'is', '=:=', '=\\=',
                  '<', '=<', '>', '>=', '=>']),
    (550, 'xfy', [':']), (500, 'yfx', ['+', '-', '/\\', '\\/', 'xor']),
    (400, 'yfx', ['*', '/', '//', 'rem', 'mod', 'div', '<<', '>>']),
    (200, 'xfx', ['**']), (200, 'xfy', ['^']), (100, 'xfy', ['@']),
]
PREFIX = [(1200, 'fx', [':-', '?-']), (1150, 'fx', ['dynamic', 'multifile', 'initialization']),
          (900, 'fy', ['\\+']), (200, 'fy', ['-', '+', '\\']), (200, 'fy', ['-', '+'])]
POSTFIX = [(950, 'yf', ['&'])]
DECLARATIONS = ['dynamic', 'multifile', 'discontiguous', 'initialization', 'mode', 'meta_predicate']

ATOMS = ['a', 'b', 'foo', 'bar_1', 'zYx', '[]', '{}', "'hello world'", "'It''s'", "'\\n'",
         "'a\\tb'", "'\\x41\\'", "'\\101\\'", "'a\\\\b'", "'\\''", "'\\\"q'", "'\\`'", "'ab\\\ncd'",
         "'one\\\n'", "'-'", "'+'", "'*->'", "','", "'|'", "'[]'", "'{}'", "''", "'don\\'t'",
         "'\\a\\b\\f\\v\\r'", "'%'", "'/*'", "'.'", "'a.b'", "'\\x7e\\'", "'\\177\\'", '!', ';']
SYMBOL_ATOMS = ['+++', '=+=', '@@', '-->', '<=', '&&', '~', '??', '#', '$', '`']
NUMBERS = ['0', '1', '7', '42', '134217727', '1.5', '0.25', '3.0e10', '2.5E-3', '1e5', '7.0e+2',
           "0'a", "0' ", "0'''", "0'\\n", "0'\\\\", "0'\\x41\\", "0'\\101\\", "0'%", "0'.",
           "0'(", "0',", '0x1F', '0o17', '0b101', '00', '0', "0'\"", "0'\\'"]
STRINGS = ['""', '"abc"', '"a""b"', '"a\\"b"', '"tab\\there"', '"x\\\ny"', '"it\'s"']
VARIABLES = ['X', 'Y', 'Z', '_', '_A', 'Abc', 'X1']


def operators_of(table):
    return [(p, t, n) for p, t, names in table for n in names]


INFIX_OPS = operators_of(INFIX)
PREFIX_OPS = operators_of(PREFIX)
POSTFIX_OPS = operators_of(POSTFIX)
ALL_NAMES = sorted({n for _, _, n in INFIX_OPS + PREFIX_OPS + POSTFIX_OPS})
SYMBOL_CHARS = set('#$&*+-./:<=>?@^~\\`')


class Generator:
    def __init__(self, seed):
        self.r = random.Random(seed)

    def chance(self, p):
        return self.r.random() < p

    def pick(self, items):
        return self.r.choice(items)

    def space(self):
        return self.pick([' ', ' ', ' ', '', '  ', '\n    ', ' % note\n ', ' /* c */ '])

    # --- terms: text and the priority of that text ---

    def primary(self, depth):
        kind = self.r.randrange(13)
        if kind <= 2 or depth <= 0:
            return self.pick(VARIABLES + ATOMS[:10]), 0
        if kind == 3:
            return self.number(), 0
        if kind == 4:
            return self.pick(ATOMS), 0
        if kind == 5:
            return self.pick(STRINGS), 0
        if kind == 6:
            return self.list_term(depth), 0
        if kind == 7:
            inner, _ = self.term(depth - 1, 1200)
            return '{' + inner + '}', 0
        if kind == 8:
            return self.compound(depth), 0
        if kind == 9:
            return self.operator_functional(depth), 0
        if kind == 10:
            return '(' + self.pick(ALL_NAMES + SYMBOL_ATOMS) + ')', 0
        if kind == 11:
            return self.pick(SYMBOL_ATOMS), 0
        inner, _ = self.term(depth - 1, 1200)
        return '(' + inner + ')', 0

    def number(self):
        n = self.pick(NUMBERS)
        return self.signed(n) if self.chance(0.3) else n

    def signed(self, n):
        form = self.r.randrange(4)
        if form == 0:
            return '-' + n
        if form == 1:
            return '- ' + n
        if form == 2:
            return '-(' + n + ')'
        return '- (' + n + ')'

    def list_term(self, depth):
        if self.chance(0.1):
            return '[]'
        items = [self.argument(depth - 1) for _ in range(self.r.randrange(1, 4))]
        text = '[' + ','.join(items)
        if self.chance(0.4):
            text += self.pick(['|', ' | ', '|']) + self.argument(depth - 1)
        return text + ']'

    def argument(self, depth):
        text, _ = self.term(depth, 999)
        return text

    def compound(self, depth):
        name = self.pick(['f', 'g', 'foo', "'F o'", "'\\x41\\'", '[]', '{}', "'[]'", 'div',
                          'mod', 'is', 'dynamic', 'xor', "'*->'", 'new', 'delete'])
        args = [self.argument(depth - 1) for _ in range(self.r.randrange(1, 4))]
        return name + '(' + ','.join(args) + ')'

    def operator_functional(self, depth):
        p, t, name = self.pick(INFIX_OPS + PREFIX_OPS + POSTFIX_OPS)
        quoted = "','" if name == ',' else name
        if name in ('|',) or self.chance(0.3):
            quoted = "'" + name.replace('\\', '\\\\') + "'"
        arity = 2 if t in ('xfx', 'xfy', 'yfx') else 1
        if self.chance(0.2):
            arity = 3 - arity
        args = [self.argument(depth - 1) for _ in range(arity)]
        return quoted + '(' + ','.join(args) + ')'

    def term(self, depth, maximum):
        """A term written to be read below `maximum`; returns (text, priority)."""
        if depth <= 0:
            return self.primary(0)
        kind = self.r.randrange(10)
        if kind < 3:
            return self.primary(depth)
        if kind < 7:
            return self.infix(depth, maximum)
        if kind < 9:
            return self.prefix(depth, maximum)
        return self.postfix(depth, maximum)

    def wrap(self, text, priority, maximum):
        if priority > maximum or self.chance(0.08):
            return '(' + text + ')', 0
        return text, priority

    def operand(self, depth, limit):
        text, _ = self.term(depth - 1, limit)
        return text

    def infix(self, depth, maximum):
        p, t, name = self.pick(INFIX_OPS)
        left_max = p if t == 'yfx' else p - 1
        right_max = p if t == 'xfy' else p - 1
        left = self.operand(depth, left_max)
        right = self.operand(depth, right_max)
        if name == ',':
            text = left + ',' + self.pick([' ', '', '\n    ']) + right
        elif name[0].isalpha():
            text = left + ' ' + name + ' ' + right
        else:
            text = left + self.space() + name + self.space() + right
        return self.wrap(text, p, maximum)

    def prefix(self, depth, maximum):
        p, t, name = self.pick(PREFIX_OPS)
        limit = p if t == 'fy' else p - 1
        if self.chance(0.25):
            operand = self.pick(NUMBERS)
        else:
            operand = self.operand(depth, limit)
        text = name + self.pick([' ', '', ' ', '  ']) + operand
        if name[-1] in SYMBOL_CHARS and operand[:1] in SYMBOL_CHARS:
            text = name + ' ' + operand
        if name[-1].isalpha() and (operand[:1].isalnum() or operand[:1] == '_'):
            text = name + ' ' + operand
        return self.wrap(text, p, maximum)

    def postfix(self, depth, maximum):
        p, t, name = self.pick(POSTFIX_OPS)
        operand = self.operand(depth, p)
        return self.wrap(operand + self.pick([' ', '']) + name, p, maximum)

    # --- clauses ---

    def goal(self, depth):
        kind = self.r.randrange(12)
        if kind < 4:
            left = self.pick(VARIABLES[:4])
            op = self.pick(['=', 'is', '==', '=..', '\\=', '=:=', '<', '@>=', '=>'])
            right, _ = self.term(depth, 699)
            return left + ' ' + op + ' ' + right
        if kind < 6:
            return self.compound(depth)
        if kind == 6:
            return self.pick(['true', 'fail', '!', 'nl', 'a', 'foo'])
        if kind == 7:
            return '\\+ ' + self.goal(depth - 1)
        if kind == 8:
            cond, then, other = self.goal(depth - 1), self.goal(depth - 1), self.goal(depth - 1)
            arrow = self.pick(['->', '*->'])
            return '(' + cond + ' ' + arrow + ' ' + then + ' ; ' + other + ')'
        if kind == 9:
            return '(' + self.goal(depth - 1) + ' ; ' + self.goal(depth - 1) + ')'
        text, _ = self.term(depth, 999)
        return text

    def clause(self, index):
        kind = self.r.randrange(10)
        if kind == 0:
            return self.declaration()
        head = 'p%d' % index
        args = [self.argument(2) for _ in range(self.r.randrange(0, 3))]
        if args:
            head += '(' + ','.join(args) + ')'
        if kind == 1:
            return head + '.'
        body = ', '.join(self.goal(3) for _ in range(self.r.randrange(1, 4)))
        return head + ' :-' + self.pick([' ', '\n    ']) + body + '.'

    def declaration(self):
        word = self.pick(DECLARATIONS)
        if word == 'initialization':
            return ':- initialization ' + self.pick(['main', 'go(1)', '(a, b)']) + '.'
        if word == 'mode':
            return ':- mode foo(+, -, ?).'
        if word == 'meta_predicate':
            return ':- meta_predicate foo(0, :, ?).'
        specs = ', '.join('%s/%d' % (self.pick(['foo', 'bar', 'baz']), self.r.randrange(4))
                          for _ in range(self.r.randrange(1, 3)))
        return ':- ' + word + ' ' + self.pick([specs, '(' + specs + ')', '[' + specs + ']']) + '.'


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    generator = Generator(seed)
    out = sys.stdout
    for index in range(count):
        out.write(generator.clause(index) + '\n\0')


if __name__ == '__main__':
    main()
