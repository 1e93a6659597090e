#!/usr/bin/env python3
"""Packs the detailed help (plain ASCII text) into help_data.inc for help.cpp.

The text is printable ASCII (32 to 126) with LF line ends, so every other
byte value is free: each free code stands for a pair of codes, either of
which may itself be a pair (byte-pair packing). The packer takes, again and
again, the most frequent neighbouring pair of codes within a line and gives
it the next free code, as long as that saves bytes. Line ends are never part
of a pair, so every line is a run of codes ended by LF and the decoder
expands one line at a time.

The pair of code c is entry (c - 127) mod 256 of the table: 127 to 255 are
entries 0 to 128, then 0 to 31 are entries 129 to 160; entry 139 (LF) is
never used.

Written out:
  help_pair_slots       entries of the pair table
  help_expansion_depth  stack entries the decoder needs to expand any code
  help_pairs            the two codes of each pair, first then second
  help_stream           the packed lines, each ended by LF (10)

usage: pack_help.py help.txt help_data.inc
"""
import sys

LINE_END = 10
# Free codes in the order of their table entries.
FREE_CODES = [c for c in list(range(127, 256)) + list(range(0, 32)) if c != LINE_END]
MAX_DEPTH = 15        # so that the decoder's stack stays small
MAX_LINE = 79


def read_lines(path):
    data = open(path, 'rb').read()
    if b'\r' in data:
        sys.exit(f'{path}: CR found; the text is kept with LF line ends only')
    if data and not data.endswith(b'\n'):
        data += b'\n'
    lines = data.split(b'\n')[:-1]
    if not lines:
        sys.exit(f'{path}: the help text is empty')
    for n, line in enumerate(lines, 1):
        bad = [b for b in line if b < 32 or b > 126]
        if bad:
            sys.exit(f'{path}:{n}: character {bad[0]} is not printable ASCII')
        if len(line) > MAX_LINE:
            sys.exit(f'{path}:{n}: {len(line)} characters, more than {MAX_LINE}')
    return [list(line) for line in lines]


def pair_counts(lines):
    counts = {}
    for line in lines:
        i = 0
        while i + 1 < len(line):
            pair = (line[i], line[i + 1])
            counts[pair] = counts.get(pair, 0) + 1
            # "aaa" holds one replaceable "aa", not two.
            if i + 2 < len(line) and line[i + 2] == line[i] == line[i + 1]:
                i += 2
            else:
                i += 1
    return counts


def replace_pair(line, pair, code):
    out = []
    i = 0
    while i < len(line):
        if i + 1 < len(line) and (line[i], line[i + 1]) == pair:
            out.append(code)
            i += 2
        else:
            out.append(line[i])
            i += 1
    return out


def pack(lines):
    pairs = []
    depth = {c: 0 for c in range(32, 127)}
    while len(pairs) < len(FREE_CODES):
        counts = pair_counts(lines)
        candidates = [(-n, p) for p, n in counts.items()
                      if max(depth[p[0]], depth[p[1]]) + 1 <= MAX_DEPTH]
        if not candidates:
            break
        n, pair = min(candidates)
        if -n <= 2:           # a pair costs two bytes of table
            break
        code = FREE_CODES[len(pairs)]
        pairs.append(pair)
        depth[code] = max(depth[pair[0]], depth[pair[1]]) + 1
        lines = [replace_pair(line, pair, code) for line in lines]
    stream = []
    for line in lines:
        stream.extend(line)
        stream.append(LINE_END)
    return pairs, stream, max(depth.values()) + 1


def unpack(table, stream, stack_depth):
    """The decoder's algorithm, to check the packing before it is written."""
    out = bytearray()
    for code in stream:
        if code == LINE_END:
            out.append(code)
            continue
        stack = [code]
        while stack:
            c = stack.pop()
            if 32 <= c <= 126:
                out.append(c)
            else:
                first, second = table[(c - 127) % 256]
                stack.append(second)
                stack.append(first)
                if len(stack) > stack_depth:
                    sys.exit('pack_help.py: the expansion needs a deeper stack')
    return bytes(out)


def pair_table(pairs):
    """The table by entry (code - 127) mod 256, unused entries as 0, 0."""
    table = [(0, 0)] * (max(((c - 127) % 256 for c in FREE_CODES[:len(pairs)]), default=0) + 1)
    for code, pair in zip(FREE_CODES, pairs):
        table[(code - 127) % 256] = pair
    return table


def c_array(values, per_line=20):
    rows = [', '.join(str(v) for v in values[i:i + per_line]) for i in range(0, len(values), per_line)]
    return '\n'.join('    ' + r + ',' for r in rows)


def main():
    src, out = sys.argv[1], sys.argv[2]
    lines = read_lines(src)
    raw = sum(len(line) + 1 for line in lines)
    pairs, stream, stack_depth = pack([list(l) for l in lines])
    expected = b''.join(bytes(l) + b'\n' for l in lines)
    table = pair_table(pairs)
    if unpack(table, stream, stack_depth) != expected:
        sys.exit('pack_help.py: the packed text does not unpack to the original')
    packed = len(stream) + 2 * len(table)
    with open(out, 'w') as f:
        f.write('// Generated from help.txt by tools/pack_help.py; do not edit.\n')
        f.write(f'// {len(lines)} lines, {raw} bytes of text packed into {packed} bytes.\n')
        f.write(f'constexpr uint8_t help_pair_slots = {len(table)};\n')
        f.write(f'constexpr uint8_t help_expansion_depth = {stack_depth};\n')
        f.write(f'static const uint8_t help_pairs[{len(table)}][2] = {{\n')
        f.write(c_array([c for p in table for c in p], 20) + '\n};\n')
        f.write(f'static const uint8_t help_stream[{len(stream)}] = {{\n')
        f.write(c_array(stream, 20) + '\n};\n')
    print(f'help: {len(lines)} lines, {raw} bytes packed into {packed} bytes '
          f'({len(stream)} stream, {len(pairs)} pairs)')


if __name__ == '__main__':
    main()
