#!/usr/bin/env python3
"""stackbudget.py [--fragment FILE] [--limits HEADER] OBJECT...

The stack KOZ.COM needs, from its call graph: the compiler writes, next to
each object, the functions it defines with their frames and the calls each
makes (-fcallgraph-info=su: X.cpp.o -> X.cpp.ci). The need is the worst path
from the entry point down, every frame on it counted (a frame holds its
return address), plus what runs on the program's stack below any call:

- the walk's recursion, recurs_dir_search calling itself, counted
  deepest_dos_walk times (src/support/limits.h); any other cycle fails;
- the calls the graph cannot show, named here: the assembly (crt0.S jumps to
  real_start with nothing on the stack), the indirect calls (real_start runs
  the static constructors, dos_run_exit_procedures the exit procedures) and
  the runtime's block procedures, which the compiler may call from any
  function without a call in the source;
- the inline DOS call's own pushes and the interrupt's return frame;
- the program's own interrupt handlers (the critical-error handler, on
  whose stack DOS pushes the program's registers, and the break handler);
- INTERRUPT_MARGIN for the code of others that runs on the program's stack:
  the BIOS services the console calls (video, keyboard) and the hardware
  interrupts that nest in them or anywhere else (timer, keyboard, disk),
  and the resident programs hooked into those and into INT 21h and 28h
  (mouse drivers, disk caches, pop-ups) until they switch to a stack of
  their own. DOS itself switches stacks for the services the program calls.
  A BIOS service takes some hundred bytes, a nested hardware interrupt a few
  dozen to a few hundred, a resident hook as much again: 1 KiB covers a
  service with two interrupts and a hook nested in it.

It fails when a function on a path has no known frame (an object built
without the option, or assembly not named here), an unbounded dynamic frame,
or an indirect call not named here. With --fragment it writes the linker
fragment `__stack_reserve = N;` (N rounded up to 16) that the link gives ld
before src/dos/real/com.ld; tools/memmap.py prints the worst path.
"""
import argparse
import os
import re
import sys

ROOT = '_start'
# Assembly the graph does not hold: its frame on entry and what it calls.
ASSEMBLY = {
    '_start': (0, ['real_start']),  # crt0.S: jumps there, with an empty stack
}
# The program's interrupt handlers and the stack they take below any call
# (both counted, as if nested): the critical-error handler gets DOS's frame
# of the program's nine registers and two interrupt returns; the break
# handler an interrupt return.
HANDLERS = {
    'real_critical_error_handler': 30,
    'real_break_handler': 6,
}
# What the compiler's frames leave out at the deepest call: the inline
# assembly's own pushes (call_dos, real.h: DS and ES, or EBP around load and
# execute) and the return frame of the interrupt it issues.
INLINE_ASSEMBLY = 4 + 6
INTERRUPT_MARGIN = 1024
# Functions that call through a pointer, and what they may reach. Functions
# are named as in the source (every overload) or by their symbol; a name
# ending in '*' stands for every symbol that begins so.
INDIRECT = {
    'real_start': ['_GLOBAL__sub_I_*'],  # the static constructors
    'dos_run_exit_procedures': ['close_log_on_exit'],  # the exit procedures installed
}
# What the compiler may call from any function (src/dos/real/runtime.cpp).
IMPLICIT = ['memcpy', 'memmove', 'memset', 'memcmp']
# The recursion allowed, a function calling itself: the walk, as deep as
# deepest_dos_walk in src/support/limits.h.
RECURSION = ['recurs_dir_search']


class BudgetError(Exception):
    pass


class Graph:
    """Frames (title -> bytes), kinds ('static', 'dynamic,bounded'...), the
    signature each title is shown with, and the calls of each title."""

    def __init__(self):
        self.frames, self.kinds, self.names, self.calls = {}, {}, {}, {}

    def add_function(self, title, frame, kind='static', name=None):
        # An inline function compiled in several objects: its largest frame.
        if frame >= self.frames.get(title, -1):
            self.frames[title] = frame
            self.kinds[title] = kind
        self.names.setdefault(title, name or title)
        self.calls.setdefault(title, set())

    def add_call(self, caller, callee):
        self.calls.setdefault(caller, set()).add(callee)

    def name(self, title):
        """The signature of a function, or its symbol where the compiler made
        a copy of its own (a label such as "constprop(...)")."""
        name = self.names.get(title, title)
        return name if '(' in name and not re.match(r'(constprop|isra|part|cold|cpp)\b', name) else short(title)


NODE = re.compile(r'^node: \{ title: "([^"]*)" label: "([^"]*)"')
EDGE = re.compile(r'^edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)"')
FRAME = re.compile(r'\\n(\d+) bytes \(([^)]*)\)$')


def read_ci(graph, text):
    """Adds the functions and calls of one .ci file."""
    for line in text.splitlines():
        m = NODE.match(line)
        if m:
            title, label = m.groups()
            f = FRAME.search(label)
            if f:  # a function this object defines; the others have no frame here
                graph.add_function(title, int(f.group(1)), f.group(2), label.split('\\n')[0])
            else:
                graph.names.setdefault(title, label.split('\\n')[0])
            continue
        m = EDGE.match(line)
        if m:
            graph.add_call(*m.groups())


def short(title):
    """A title without the file of a function local to it."""
    return title.rsplit(':', 1)[-1]  # a symbol has no colon


def resolve(graph, name):
    """The titles a name of the tables above stands for."""
    titles = set(graph.frames) | set(graph.calls) | set(graph.names)
    if name.endswith('*'):
        return sorted(t for t in titles if short(t).startswith(name[:-1]))
    if name in titles:
        return [name]
    pattern = re.compile(r'(^|[\s*&:])' + re.escape(name) + r'\(')
    found = sorted(t for t in graph.frames if pattern.search(graph.name(t)))
    if not found:
        raise BudgetError(f'{name}, named in tools/stackbudget.py, is not in the call graph')
    return found


def expand(graph, names):
    return [t for n in names for t in resolve(graph, n)]


def worst_path(graph, root=ROOT, assembly=ASSEMBLY, indirect=INDIRECT, implicit=IMPLICIT, recursion=None):
    """(bytes, [(title, frame, times)]) of the deepest chain of calls from root.

    recursion maps a function that calls itself to the number of its frames
    that may be on the stack at once."""
    indirect = {t: expand(graph, targets) for n, targets in indirect.items() for t in resolve(graph, n)}
    recursion = {t: times for n, times in (recursion or {}).items() for t in resolve(graph, n)}
    implicit = expand(graph, [n for n in implicit if n in graph.frames])
    memo, visiting = {}, []

    def frame_of(f):
        if f in graph.frames:
            kind = graph.kinds.get(f, 'static')
            if 'dynamic' in kind and 'bounded' not in kind:
                raise BudgetError(f'{graph.name(f)} has a stack frame of no bound')
            return graph.frames[f]
        if f in assembly:
            return assembly[f][0]
        raise BudgetError(f'no stack frame known for {graph.name(f)}: compile it with -fcallgraph-info=su, '
                          'or name it in tools/stackbudget.py if it is assembly')

    def callees(f):
        out = set(graph.calls.get(f, set()))
        if f in assembly:
            out |= set(assembly[f][1])
        if '__indirect_call' in out:
            out.discard('__indirect_call')
            if f not in indirect:
                raise BudgetError(f'{graph.name(f)} calls through a pointer: name what it may call in '
                                  'tools/stackbudget.py (INDIRECT)')
            out |= set(indirect[f])
        return out

    floor = max(((frame_of(f), f) for f in implicit if f in graph.frames), default=(0, None))

    def cost(f):
        if f in memo:
            return memo[f]
        if f in visiting:
            cycle = visiting[visiting.index(f):] + [f]
            raise BudgetError('a recursion of no known depth: ' + ' -> '.join(graph.name(c) for c in cycle))
        visiting.append(f)
        frame = frame_of(f)
        calls = callees(f)
        times = 1
        if f in calls:
            if f not in recursion:
                raise BudgetError(f'a recursion of no known depth: {graph.name(f)} calls itself')
            times = recursion[f]
            calls.discard(f)
        elif f in recursion:
            raise BudgetError(f'{graph.name(f)} no longer calls itself: take it out of RECURSION')
        below = (floor[0], [(floor[1], floor[0], 1)] if floor[1] else [])
        for c in sorted(calls):
            below = max(below, cost(c), key=lambda b: b[0])
        visiting.pop()
        memo[f] = (times * frame + below[0], [(f, frame, times)] + below[1])
        return memo[f]

    return cost(root)


def deepest_walk(limits):
    with open(limits) as f:
        m = re.search(r'deepest_dos_walk\s*=\s*(\d+)', f.read())
    if not m:
        raise BudgetError(f'deepest_dos_walk not found in {limits}')
    return int(m.group(1))


def call_graph_files(objects):
    """The .ci file of each C++ object (an assembled one has none)."""
    out = []
    for obj in objects:
        ci = re.sub(r'\.o(bj)?$', '', obj) + '.ci'
        if os.path.exists(ci):
            out.append(ci)
        elif not re.search(r'\.S\.o(bj)?$', obj):
            raise BudgetError(f'{ci} missing: the objects must be compiled with -fcallgraph-info=su')
    return out


def budget(objects, limits=None):
    """(reserve, bytes on the worst path, the path) for the objects."""
    limits = limits or os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src', 'support', 'limits.h')
    graph = Graph()
    for ci in call_graph_files(objects):
        with open(ci) as f:
            read_ci(graph, f.read())
    levels = deepest_walk(limits)
    total, path = worst_path(graph, recursion={f: levels for f in RECURSION})
    need = total + INLINE_ASSEMBLY + sum(HANDLERS.values()) + INTERRUPT_MARGIN
    return (need + 15) // 16 * 16, total, [(graph.name(f), frame, times) for f, frame, times in path]


def summary(reserve, total):
    return (f'stack: {total} bytes on the worst path + {INLINE_ASSEMBLY} for the inline DOS call + '
            f'{sum(HANDLERS.values())} for the program\'s interrupt handlers + {INTERRUPT_MARGIN} margin = '
            f'{reserve} bytes (rounded up to 16)')


def describe(path):
    return ' > '.join(f'{name} {frame}' + (f' x{times}' if times > 1 else '') for name, frame, times in path)


def main(argv):
    parser = argparse.ArgumentParser(description='The stack KOZ.COM needs, from its call graph.')
    parser.add_argument('--fragment', help='write the linker fragment __stack_reserve = N; here')
    parser.add_argument('--limits', help='the header with deepest_dos_walk (src/support/limits.h)')
    parser.add_argument('objects', nargs='+')
    args = parser.parse_args(argv[1:])
    try:
        reserve, total, path = budget(args.objects, args.limits)
    except (BudgetError, OSError) as e:
        sys.exit(f'stackbudget.py: {e}')
    if args.fragment:
        with open(args.fragment, 'w') as f:
            f.write(f'/* Written by tools/stackbudget.py: the worst call path, handlers and margin. */\n'
                    f'__stack_reserve = {reserve};\n')
    else:  # the build's memmap.py prints them with the memory map
        print(summary(reserve, total))
        print('  ' + describe(path))


if __name__ == '__main__':
    main(sys.argv)
