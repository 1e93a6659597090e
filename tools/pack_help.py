#!/usr/bin/env python3
"""Packs the detailed help (plain ASCII text) into help_data.inc for help.cpp.

The text is printable ASCII (32 to 126) with LF line ends, so every other
byte value is free. Two steps pack it:

1. Pairs. Most free codes stand for a pair of codes, either of which may
   itself be a pair (byte-pair packing). The packer takes, again and again,
   the most frequent neighbouring pair of codes within a line and gives it
   the next free code, as long as that saves bytes.
2. Repeats. The last free codes each open a reference to a run of the
   packed stream further back, to be read again:
   - codes 24 to 31, three bytes: the code, then the run's start in the
     stream, low byte then high byte. The high byte's top two bits and the
     code together give the run's length: 4 + 4 * (code - 24) + (high >> 6)
     bytes, so 4 to 35;
   - codes 16 to 23, two bytes (near): a run of three bytes that starts d
     bytes before the code, d - 1 = (code - 16) * 256 + the next byte, so d
     is 1 to 2048.
   A run may itself hold references, at most eight deep, and never a line
   end. The packer goes along the stream and, where the codes ahead repeat
   a run that starts and ends on whole codes, puts in the reference that
   saves the most bytes, unless the one a code later saves more.

Line ends are never part of a pair nor of a repeated run, so every line is a
run of codes ended by LF and the decoder expands one line at a time, reading
only the stream.

The pair of code c is entry (c - 127) mod 256 of the table: 127 to 255 are
entries 0 to 128, then 0 to 15 are entries 129 to 144; entry 139 (LF) is
never used.

Written out:
  help_pair_slots       entries of the pair table
  help_span_depth       the most spans (of the stream, a pair or a run) the
                        decoder holds at once
  help_pairs            the two codes of each pair, first then second
  help_stream           the packed lines, each ended by LF (10)
  document_starts       where each text starts in the stream, then its end

The help and the usage screens are packed into one stream, one text after
the other, so that the later texts share the pairs and repeat runs of the
earlier ones.

usage: pack_help.py help.txt [more.txt ...] help_data.inc
"""
import os
import sys

LINE_END = 10
FIRST_NEAR = 16       # codes 16 to 23 open near references
FIRST_REFERENCE = 24  # codes 24 to 31 open references
REFERENCE_CODES = 8
NEAR_RUN = 3          # bytes; a near reference is two
FARTHEST_NEAR = 2048
SHORTEST_RUN = 4      # bytes; a reference is three
LONGEST_RUN = SHORTEST_RUN + 4 * REFERENCE_CODES - 1
MAX_REFERENCE_DEPTH = 8
MAX_STREAM = 1 << 14  # a run's start has 14 bits
# Codes for pairs in the order of their table entries.
FREE_CODES = [c for c in list(range(127, 256)) + list(range(0, FIRST_NEAR)) if c != LINE_END]
MAX_DEPTH = 15        # pairs within pairs
MAX_SPANS = 16        # so that the decoder's stack stays small
MAX_LINE = 80         # a screen's width; the help keeps to 79 (its tests)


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
    return pairs, lines


def add_references(codes):
    """The stream with repeated runs of codes replaced by references, and
    where in it each code of codes that was written as itself is.

    A run is given by codes[i:j]; it can be referred to when both i and j are
    the starts of what was written for them (a code or a reference), so that
    its bytes in the stream expand to exactly those codes."""
    out = []
    written_at = {}   # index into codes -> where its code or reference starts in out
    nesting = [0] * len(codes)   # references around each code, once written
    starts = {}       # three codes -> indexes where they begin, in order
    n = len(codes)
    cur = 0

    def remember(i):
        if i + 3 <= n:
            starts.setdefault(tuple(codes[i:i + 3]), []).append(i)

    def find(cur, out_length):
        """The reference that saves the most bytes for the codes from cur
        on, with out_length bytes written so far: (codes covered, start
        index, bytes, nesting, bytes of the reference), or None."""
        best = None
        if codes[cur] == LINE_END:
            return None
        for i in reversed(starts.get(tuple(codes[cur:cur + 3]), [])):
            if i not in written_at:
                continue
            m = 0
            depth = 0
            while (cur + m < n and i + m < cur and codes[i + m] == codes[cur + m]
                   and codes[i + m] != LINE_END):
                depth = max(depth, nesting[i + m])
                m += 1
                j = i + m
                if j not in written_at and j != cur:
                    continue
                length = written_at.get(j, out_length) - written_at[i]
                if length > LONGEST_RUN:
                    break
                if depth >= MAX_REFERENCE_DEPTH:
                    continue
                if length == NEAR_RUN and out_length - written_at[i] <= FARTHEST_NEAR:
                    cost = 2
                elif length >= SHORTEST_RUN:
                    cost = 3
                else:
                    continue
                if m - cost > 0 and (best is None or m - cost > best[0] - best[4]):
                    best = (m, i, length, depth, cost)
        return best

    while cur < n:
        best = find(cur, len(out))
        written_at[cur] = len(out)
        # A code written as itself first, when the reference after it saves more.
        if best is not None and cur + 1 < n:
            later = find(cur + 1, len(out) + 1)
            if later is not None and later[0] - later[4] > best[0] - best[4]:
                best = None
        if best is None:
            out.append(codes[cur])
            remember(cur)
            cur += 1
            continue
        m, i, length, depth, cost = best
        start = written_at[i]
        if cost == 2:
            distance = len(out) - start - 1
            out += [FIRST_NEAR + (distance >> 8), distance & 0xFF]
        else:
            extra = length - SHORTEST_RUN
            out += [FIRST_REFERENCE + extra // 4, start & 0xFF, (start >> 8) | (extra % 4) << 6]
        for k in range(cur, cur + m):
            nesting[k] = depth + 1
            remember(k)
        cur += m
    if len(out) > MAX_STREAM:
        sys.exit('pack_help.py: the packed stream is too long for references')
    return out, written_at


def unpack(table, stream):
    """The decoder's algorithm, to check the packing before it is written:
    the text, and the most spans it holds at once."""
    out = bytearray()
    spans = [[stream, 0, len(stream)]]   # the stream, then the pairs and runs being read
    most = 1
    while True:
        span = spans[-1]
        if span[1] == span[2]:
            if len(spans) == 1:
                break
            spans.pop()
            continue
        code = span[0][span[1]]
        span[1] += 1
        if 32 <= code <= 126:
            out.append(code)
            continue
        if code == LINE_END:
            if len(spans) > 1:
                sys.exit('pack_help.py: a pair or repeated run holds a line end')
            out.append(code)
            continue
        if FIRST_REFERENCE <= code < FIRST_REFERENCE + REFERENCE_CODES:
            low, high = span[0][span[1]], span[0][span[1] + 1]
            span[1] += 2
            start = low | (high & 0x3F) << 8
            length = SHORTEST_RUN + 4 * (code - FIRST_REFERENCE) + (high >> 6)
            if start + length > len(stream):
                sys.exit('pack_help.py: a reference past the end of the stream')
            spans.append([stream, start, start + length])
        elif FIRST_NEAR <= code < FIRST_REFERENCE:
            start = span[1] - 1 - ((code - FIRST_NEAR) << 8 | span[0][span[1]]) - 1
            span[1] += 1
            spans.append([stream, start, start + NEAR_RUN])
        else:
            spans.append([table[(code - 127) % 256], 0, 2])
        most = max(most, len(spans))
    return bytes(out), most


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
    *sources, out = sys.argv[1:]
    documents = [read_lines(src) for src in sources]
    lines = [line for document in documents for line in document]
    raw = sum(len(line) + 1 for line in lines)
    pairs, paired_lines = pack([list(l) for l in lines])
    paired = []
    line_starts = []
    for line in paired_lines:
        line_starts.append(len(paired))
        paired.extend(line)
        paired.append(LINE_END)
    stream, written_at = add_references(paired)
    # Each document starts at a line start, right after a line end, which
    # is always written as itself.
    starts = []
    first_line = 0
    for document in documents:
        starts.append(written_at[line_starts[first_line]])
        first_line += len(document)
    starts.append(len(stream))
    expected = b''.join(bytes(l) + b'\n' for l in lines)
    table = pair_table(pairs)
    text, span_depth = unpack(table, stream)
    if text != expected:
        sys.exit('pack_help.py: the packed text does not unpack to the original')
    if span_depth > MAX_SPANS:
        sys.exit(f'pack_help.py: the decoder would need more than {MAX_SPANS} spans')
    packed = len(stream) + 2 * len(table)
    names = ', '.join(os.path.basename(src) for src in sources)
    with open(out, 'w') as f:
        f.write(f'// Generated from {names} by tools/pack_help.py; do not edit.\n')
        f.write(f'// {len(lines)} lines, {raw} bytes of text packed into {packed} bytes.\n')
        f.write(f'constexpr uint8_t help_pair_slots = {len(table)};\n')
        f.write(f'constexpr uint8_t help_span_depth = {span_depth};\n')
        f.write(f'static const uint8_t help_pairs[{len(table)}][2] = {{\n')
        f.write(c_array([c for p in table for c in p], 20) + '\n};\n')
        f.write(f'static const uint8_t help_stream[{len(stream)}] = {{\n')
        f.write(c_array(stream, 20) + '\n};\n')
        f.write('// Where each document starts in the stream, in the order given, then its end.\n')
        f.write(f'static const uint16_t document_starts[{len(starts)}] = {{\n')
        f.write(c_array(starts, 10) + '\n};\n')
    print(f'help: {len(lines)} lines, {raw} bytes packed into {packed} bytes '
          f'({len(stream)} stream, {len(pairs)} pairs, '
          f'{len(paired) - len(stream)} bytes saved by references)')


if __name__ == '__main__':
    main()
