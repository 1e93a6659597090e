#!/usr/bin/env python3
"""The worst call path of tools/stackbudget.py on small call graphs written as
the compiler writes them (-fcallgraph-info=su)."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import stackbudget  # noqa: E402


def ci(functions, calls, declared=()):
    """A .ci text: functions as (title, signature, bytes[, kind]), calls as
    (caller, callee), declared as (title, signature) with no frame."""
    lines = ['graph: { title: "t.cpp"']
    for f in functions:
        title, signature, frame = f[:3]
        kind = f[3] if len(f) > 3 else 'static'
        lines.append(f'node: {{ title: "{title}" label: "{signature}\\nt.cpp:1:1\\n{frame} bytes ({kind})" }}')
    for title, signature in declared:
        lines.append(f'node: {{ title: "{title}" label: "{signature}\\nt.h:1:1" shape : ellipse }}')
    for caller, callee in calls:
        lines.append(f'edge: {{ sourcename: "{caller}" targetname: "{callee}" label: "t.cpp:2:2" }}')
    lines.append('}')
    return '\n'.join(lines) + '\n'


def graph_of(*texts):
    g = stackbudget.Graph()
    for t in texts:
        stackbudget.read_ci(g, t)
    return g


START = ('real_start', 'void real_start()', 8)
NO_TABLES = dict(assembly={'_start': (0, ['real_start'])}, indirect={}, implicit=[])


class WorstPath(unittest.TestCase):
    def test_paths(self):
        # name, .ci texts, tables over NO_TABLES, recursion, bytes, the path's titles with their counts
        cases = [
            ('the deeper of two branches, not the larger first frame',
             [ci([START, ('a', 'void a()', 100), ('b', 'void b()', 10), ('c', 'void c()', 95)],
                 [('real_start', 'a'), ('real_start', 'b'), ('b', 'c')])],
             {}, {}, 8 + 10 + 95, [('_start', 1), ('real_start', 1), ('b', 1), ('c', 1)]),
            ('a call into another object, declared there without a frame',
             [ci([START], [('real_start', '_Z1fv')], declared=[('_Z1fv', 'void f()')]),
              ci([('_Z1fv', 'void f()', 40)], [])],
             {}, {}, 48, [('_start', 1), ('real_start', 1), ('_Z1fv', 1)]),
            ('an inline function compiled in two objects counts its larger frame',
             [ci([START, ('_Z1gv', 'void g()', 12)], [('real_start', '_Z1gv')]),
              ci([('_Z1gv', 'void g()', 30)], [])],
             {}, {}, 38, [('_start', 1), ('real_start', 1), ('_Z1gv', 1)]),
            ('the walk counted as deep as it goes, then its deepest callee',
             [ci([START, ('walk', 'void recurs_dir_search(text_view)', 144), ('hit', 'void hit()', 50)],
                 [('real_start', 'walk'), ('walk', 'walk'), ('walk', 'hit')])],
             {}, {'recurs_dir_search': 33}, 8 + 33 * 144 + 50,
             [('_start', 1), ('real_start', 1), ('walk', 33), ('hit', 1)]),
            ('an indirect call reaches what the table names, by its source name',
             [ci([START, ('run', 'void dos_run_exit_procedures()', 4), ('_Z5closev', 'void close()', 60)],
                 [('real_start', 'run'), ('run', '__indirect_call')],
                 declared=[('__indirect_call', 'Indirect Call Placeholder')])],
             {'indirect': {'dos_run_exit_procedures': ['close']}}, {}, 72,
             [('_start', 1), ('real_start', 1), ('run', 1), ('_Z5closev', 1)]),
            ('constructors named by a prefix, local to their file',
             [ci([START, ('x.cpp:_GLOBAL__sub_I_x', 'cpp)', 4), ('y.cpp:_GLOBAL__sub_I_y', 'cpp)', 20)],
                 [('real_start', '__indirect_call')])],
             {'indirect': {'real_start': ['_GLOBAL__sub_I_*']}}, {}, 28,
             [('_start', 1), ('real_start', 1), ('y.cpp:_GLOBAL__sub_I_y', 1)]),
            ('the runtime the compiler calls on its own, under the deepest leaf',
             [ci([START, ('leaf', 'void leaf()', 16), ('memcpy', 'void* memcpy(void*, const void*, size_t)', 12)],
                 [('real_start', 'leaf')])],
             {'implicit': ['memcpy', 'memset']}, {}, 8 + 16 + 12,
             [('_start', 1), ('real_start', 1), ('leaf', 1), ('memcpy', 1)]),
            ('a bounded dynamic frame counts its bound',
             [ci([START, ('scan', 'bool scan()', 44, 'dynamic,bounded')], [('real_start', 'scan')])],
             {}, {}, 52, [('_start', 1), ('real_start', 1), ('scan', 1)]),
        ]
        for name, texts, tables, recursion, total, path in cases:
            with self.subTest(name):
                options = dict(NO_TABLES, **tables)
                got_total, got_path = stackbudget.worst_path(graph_of(*texts), recursion=recursion, **options)
                self.assertEqual([(f, times) for f, _, times in got_path], path)
                self.assertEqual(got_total, total)
                self.assertEqual(sum(frame * times for _, frame, times in got_path), total)

    def test_graphs_refused(self):
        # name, .ci text, tables over NO_TABLES, recursion, words of the error
        cases = [
            ('a cycle through two functions',
             ci([START, ('a', 'void a()', 4), ('b', 'void b()', 4)],
                [('real_start', 'a'), ('a', 'b'), ('b', 'a')]), {}, {}, 'void a() -> void b() -> void a()'),
            ('a function calling itself, not named',
             ci([START, ('a', 'void a()', 4)], [('real_start', 'a'), ('a', 'a')]), {}, {}, 'calls itself'),
            ('a named recursion that is no longer one',
             ci([START, ('walk', 'void recurs_dir_search(text_view)', 4)], [('real_start', 'walk')]),
             {}, {'recurs_dir_search': 33}, 'no longer calls itself'),
            ('an indirect call not named',
             ci([START], [('real_start', '__indirect_call')]), {}, {}, 'calls through a pointer'),
            ('a function with no frame known (assembly not named)',
             ci([START], [('real_start', 'handler')], declared=[('handler', 'void handler()')]), {}, {},
             'no stack frame known for void handler()'),
            ('an unbounded frame',
             ci([START, ('a', 'void a(int)', 20, 'dynamic')], [('real_start', 'a')]), {}, {}, 'no bound'),
            ('a table naming what is not there',
             ci([START], []), {'indirect': {'gone': ['x']}}, {}, 'gone, named in'),
        ]
        for name, text, tables, recursion, words in cases:
            with self.subTest(name):
                with self.assertRaises(stackbudget.BudgetError) as caught:
                    stackbudget.worst_path(graph_of(text), recursion=recursion, **dict(NO_TABLES, **tables))
                self.assertIn(words, str(caught.exception))


class Budget(unittest.TestCase):
    def test_reserve_and_fragment(self):
        # The program's own tables on a graph of their functions: the reserve is
        # the worst path, the inline assembly, the handlers and the margin,
        # rounded up to 16.
        with tempfile.TemporaryDirectory() as d:
            limits = os.path.join(d, 'limits.h')
            with open(limits, 'w') as f:
                f.write('constexpr uint8_t deepest_dos_walk = 3;\n')
            with open(os.path.join(d, 'main.cpp.ci'), 'w') as f:
                f.write(ci([START, ('walk', 'void recurs_dir_search(text_view)', 100),
                            ('exit', 'void dos_run_exit_procedures()', 4),
                            ('log', 'void close_log_on_exit()', 41),
                            ('memcpy', 'void* memcpy(void*, const void*, size_t)', 12)],
                           [('real_start', 'walk'), ('walk', 'walk'), ('walk', 'exit'),
                            ('exit', '__indirect_call'), ('real_start', '__indirect_call')]))
            objects = [os.path.join(d, 'main.cpp.o'), os.path.join(d, 'crt0.S.o')]
            reserve, total, path = stackbudget.budget(objects, limits)
            self.assertEqual(total, 8 + 3 * 100 + 4 + 41 + 12)
            need = (total + stackbudget.INLINE_ASSEMBLY + sum(stackbudget.HANDLERS.values())
                    + stackbudget.INTERRUPT_MARGIN)
            self.assertEqual(reserve % 16, 0)
            self.assertTrue(need <= reserve < need + 16)
            self.assertEqual([p[0] for p in path], ['_start', 'void real_start()', 'void recurs_dir_search(text_view)',
                                                    'void dos_run_exit_procedures()', 'void close_log_on_exit()',
                                                    'void* memcpy(void*, const void*, size_t)'])
            fragment = os.path.join(d, 'stack.ld')
            stackbudget.main(['stackbudget.py', '--fragment', fragment, '--limits', limits] + objects)
            with open(fragment) as f:
                self.assertIn(f'__stack_reserve = {reserve};', f.read())

    def test_object_without_call_graph(self):
        with tempfile.TemporaryDirectory() as d:
            with self.assertRaises(stackbudget.BudgetError) as caught:
                stackbudget.call_graph_files([os.path.join(d, 'walk.cpp.o')])
            self.assertIn('-fcallgraph-info=su', str(caught.exception))


if __name__ == '__main__':
    unittest.main()
