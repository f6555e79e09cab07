"""Writes the table of number fields that the layout tests check the
program's fields against: every F, E and G field the suite's layouts use,
each given the values where its text changes (half-way points of the last
digit, exact and the floats on either side, the limits of the G fixed form, the
widths where the leading 0 goes and where asterisks begin), and the signed
zeros, infinities and the not-a-number.  The texts come from kxref's fields.

    python3 tools/reference/fields_table.py > common/tests/fields_table.txt
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kxref  # noqa: E402

FIELDS = ["F7.2", "F8.2", "F10.2", "F7.3", "F12.5", "F12.4", "F10.4", "F10.3", "F8.3", "F7.1", "F6.2",
          "F9.4", "F7.4", "F9.3", "F8.4", "F6.3", "F6.1", "F5.1", "F12.3", "F12.2",
          "E12.4", "E10.3", "E12.5", "E12.3", "G12.4", "G11.3", "G10.4"]


def bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def from_bits(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


def around(x):
    """The float nearest x and its two neighbours."""
    b = bits(x)
    return [from_bits(b - 1), from_bits(b), from_bits(b + 1)] if b > 0 else [from_bits(b)]


def values(kind, w, d):
    out = [0.0, -0.0, math.inf, -math.inf, float("nan")]
    if kind == "F":
        # half a unit of the last decimal, the carry into a new digit, the
        # widest value that fits and the first that does not
        top = w - d - 2  # digits before the point of the widest positive value
        for x in [0.5 * 10.0 ** -d, 1.5 * 10.0 ** -d, 0.95, 9.5 * 10.0 ** -d, 10.0 ** top - 0.5 * 10.0 ** -d,
                  -(10.0 ** (top - 1)) + 0.5 * 10.0 ** -d, 0.25, 0.5]:
            out += around(x)
        # exactly half-way at the last decimal: away from zero
        out += [2.0 ** -(d + 1), 3 * 2.0 ** -(d + 1), 10 + 2.0 ** -(d + 1)]
    elif kind == "E":
        for x in [0.5, 0.99995, 1.0 - 0.5 * 10.0 ** -d, 12345.67, 1.0e-30, 3.0e38, 1.0e-40]:
            out += around(x)
        out.append(1 + 2.0 ** -d)  # d + 1 digits ending in 5: half-way
    else:
        for x in [0.1 - 0.5 * 10.0 ** -d, 0.1, 10.0 ** d - 0.5, 10.0 ** d - 0.5 * 10.0 ** -d, 10.0 ** d,
                  1.0 - 0.5 * 10.0 ** -d, 9.99996, 1234.5]:
            out += around(x)
        out.append(1 + 2.0 ** -d)  # half-way in the fixed form
    return out + [-v for v in out if v == v and v != 0]


def main():
    fmt = {"F": kxref.fmt_f, "E": kxref.fmt_e, "G": kxref.fmt_g}
    seen = set()
    for field in FIELDS:
        kind = field[0]
        w, d = (int(p) for p in field[1:].split("."))
        for v in values(kind, w, d):
            line = "%s %d %d %08X |%s|" % (kind, w, d, 0x7FC00000 if v != v else bits(v), fmt[kind](v, w, d))
            if line not in seen:
                seen.add(line)
                print(line)


if __name__ == "__main__":
    main()
