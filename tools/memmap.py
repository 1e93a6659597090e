#!/usr/bin/env python3
"""memmap.py KOZ.ELF KOZ.COM OBJECT...

Prints the memory map of KOZ.COM (code in the code segment; constants, data,
zeroed data, heap and stack in the data segment; the room left in each, and
what the program keeps of its memory block) and fails the build when:

- KOZ.COM is larger than 65280 bytes (64 KiB less the program segment prefix);
- the stack reserve the link used is below what tools/stackbudget.py
  computes from the call graph (it prints the worst path).

The heap and the two 4096-byte buffers (contents scan and log file) are
static: they sit in the zeroed data and take nothing from the stack.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stackbudget  # noqa: E402

COM_LIMIT = 65280
SEGMENT = 65536
HEAP_SYMBOL = 'arena_bytes'
# The calls from the rest of the program into the start-up part: the start of
# the run, before the search (src/driver/main.cpp).
START_DOORS = ('koz_main',)


def fail(message):
    sys.exit(f'memmap.py: {message}')


def calls_into(elf, first, last):
    """(caller, callee) for every call or jump of the code outside [first, last)
    to an address inside it, from the disassembly of the code segment."""
    try:
        out = subprocess.run(['objdump', '-d', '-C', '-M', 'i8086', '--section=.text', elf], check=True,
                             capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        fail(f'cannot disassemble {elf}: {e}')
    found = []
    caller = '?'
    for line in out.splitlines():
        m = re.match(r'^[0-9a-f]+ <(.*)>:$', line)
        if m:
            caller = re.sub(r'\(.*', '', m.group(1))
            continue
        m = re.search(r'\s(?:call|jmp)\w*\s+([0-9a-f]+) <([^>]*)>', line)
        if m and first <= int(m.group(1), 16) < last:
            found.append((caller, re.sub(r'\(.*', '', m.group(2))))
    return found


def read_symbols(elf):
    """Symbol name -> (address, size), from nm."""
    try:
        out = subprocess.run(['nm', '-S', '-C', elf], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        fail(f'cannot read the symbols of {elf}: {e}')
    symbols = {}
    for line in out.splitlines():
        parts = line.split(maxsplit=3)
        if len(parts) == 4 and re.fullmatch(r'[0-9a-f]+', parts[1]):
            symbols[parts[3]] = (int(parts[0], 16), int(parts[1], 16), parts[2])
        elif len(parts) == 3:
            symbols[parts[2]] = (int(parts[0], 16), 0, parts[1])
    return symbols


def stack_frames(objects):
    """(function, bytes, kind) from the .su file of every object."""
    frames = []
    for obj in objects:
        su = re.sub(r'\.o(bj)?$', '', obj) + '.su'
        if not os.path.exists(su):
            continue
        for line in open(su):
            fields = line.rstrip('\n').split('\t')
            if len(fields) == 3 and fields[1].isdigit():
                frames.append((fields[0], int(fields[1]), fields[2]))
    return frames


def main(argv):
    if len(argv) < 3:
        fail('usage: memmap.py KOZ.ELF KOZ.COM OBJECT...')
    elf, com, objects = argv[1], argv[2], argv[3:]
    s = read_symbols(elf)

    def at(name):
        if name not in s:
            fail(f'symbol {name} missing from {elf} (see src/dos/real/com.ld)')
        return s[name][0]

    text_end, rodata_end, data_end = at('__text_end'), at('__rodata_end'), at('__data_end')
    data_base, data_load, data_paragraph = at('__data_base'), at('__data_load'), at('__data_paragraph')
    bss_start, bss_end = at('__bss_start'), at('__bss_end')
    stack_bottom, stack_top, program_end = at('__stack_bottom'), at('__stack_top'), at('__program_end')
    kept = at('__program_paragraphs') * 16
    resident = at('__resident_paragraphs') * 16
    transient_start, transient_end = at('__transient_start'), at('__transient_end')
    resident_end, start_text, start_text_end = at('__resident_end'), at('__start_text'), at('__start_text_end')
    start_data_base, start_data_end = at('__start_data_base'), at('__start_data_end')
    start_bss, start_bss_end = at('__start_bss'), at('__start_bss_end')
    heap = s.get(HEAP_SYMBOL, (0, 0, ''))[1]
    com_size = os.path.getsize(com)
    big_statics = sorted((v[1], k) for k, v in s.items()
                         if v[2] in 'bB' and v[1] >= 512 and bss_start <= v[0] < bss_end)
    start_statics = sorted((v[1], k) for k, v in s.items()
                           if v[2] in 'bBdDrR' and v[1] >= 512 and start_data_base <= v[0] < start_bss_end)
    transient = sorted((v[1], k) for k, v in s.items()
                       if v[2] in 'bBdD' and v[1] > 0 and transient_start <= v[0] < transient_end)

    def row(label, first, last, note=''):
        print(f'    {label:<14}{first:04X}h-{last:04X}h {last - first:6} bytes{note}')

    print(f'{os.path.basename(com)} memory map')
    print('  code segment (CS, the PSP segment):')
    row('PSP', 0, 0x100)
    row('code', 0x100, text_end)
    print(f'    {"free":<25}{SEGMENT - text_end:6} bytes')
    print(f'  data segment (DS = SS = CS + {data_paragraph:04X}h, from file offset {data_load - 0x100:04X}h):')
    row('constants', data_base, rodata_end)
    row('data', rodata_end, data_end)
    row('zeroed data', bss_start, bss_end, ', of which:')
    for size, name in reversed(big_statics):
        print(f'{"":30}{size:6} {name}')
    row('stack', stack_bottom, stack_top)
    print(f'  start-up part (from {resident_end:04X}h on; given to a command, never used once the search runs):')
    row('code', start_text - data_paragraph * 16, start_text_end - data_paragraph * 16,
        f' (CS:{start_text:04X}h-{start_text_end:04X}h)')
    row('constants', start_data_base, start_data_end, ', with its data')
    row('zeroed data', start_bss, start_bss_end)
    print(f'{"":30}the largest objects in it:')
    for size, name in reversed(start_statics):
        print(f'{"":30}{size:6} {name}')
    print(f'    {"heap":<25}{heap:6} bytes, static, in the zeroed data')
    row('buffers', transient_start, transient_end, ', given to a command while it runs:')
    for size, name in reversed(transient):
        print(f'{"":30}{size:6} {name}')
    print(f'    {"free":<25}{SEGMENT - program_end:6} bytes')
    print(f'  kept from the PSP on: {kept} bytes ({kept // 16} paragraphs); the rest goes back to DOS')
    print(f'  kept while a command runs: {resident} bytes ({resident // 16} paragraphs)')
    print(f'  file: {com_size} bytes of at most {COM_LIMIT}')

    problems = []
    if com_size > COM_LIMIT:
        problems.append(f'KOZ.COM is {com_size} bytes, more than {COM_LIMIT}')
    for caller, target in calls_into(elf, start_text, start_text_end):
        if caller not in START_DOORS:
            problems.append(f'{caller} calls {target} of the start-up part, which is gone once a command has run;'
                            ' only ' + ', '.join(START_DOORS) + ' may (or move the callee out of the start-up objects)')

    try:
        reserve, total, path = stackbudget.budget(objects)
    except (stackbudget.BudgetError, OSError) as e:
        fail(e)
    have = stack_top - stack_bottom
    print(f'  {stackbudget.summary(reserve, total)}; {have - reserve} to spare')
    print('  worst path: ' + stackbudget.describe(path))
    frames = stack_frames(objects)
    largest = sorted(frames, key=lambda f: -f[1])[:5]
    names = [re.sub(r'^.*?:\d+:\d+:', '', f[0]) for f in largest]
    print('  largest frames: ' + ', '.join(f'{n} {f[1]}' for n, f in zip(names, largest)))
    if have < reserve:
        problems.append(f'the stack reserve is {have} bytes, the worst call path needs {reserve}: '
                        'link with the fragment tools/stackbudget.py writes')
    if problems:
        for p in problems:
            print(f'memmap.py: {p}', file=sys.stderr)
        sys.exit(1)


if __name__ == '__main__':
    main(sys.argv)
