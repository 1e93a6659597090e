#!/usr/bin/env python3
"""Placeholder packer: writes the help text as a C++ byte array (replaced later)."""
import sys
src, out = sys.argv[1], sys.argv[2]
data = open(src, 'rb').read()
with open(out, 'w') as f:
    f.write('// Generated from help.txt; do not edit.\n')
    f.write('static const unsigned char help_data[] = {' + ','.join(str(b) for b in data) + ',0};\n')
