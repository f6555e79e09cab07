"""C++ text of expected values worked out by the reference models, for tables
pasted into unit tests: single-precision values as hexadecimal literals (the
exact bits), and braced lists wrapped to the width of the sources.  Shares
no code with the programs.
"""
import struct


def hexf(v):
    """A C++ hexadecimal literal of the single-precision value v."""
    if v != v:
        raise ValueError("not a number")
    if v == 0:
        return "-0.0f" if struct.pack("<f", v)[3] & 0x80 else "0.0f"
    mantissa, exponent = float(v).hex().split("p")
    return mantissa.rstrip("0").rstrip(".") + "p" + exponent + "f"


def braced(items, indent, width=118):
    """{a, b, ...} wrapped to the width, later lines indented under the first."""
    lines, line = [], " " * indent + "{"
    for k, item in enumerate(items):
        text = item + (", " if k < len(items) - 1 else "}")
        if len(line) + len(text.rstrip()) > width:
            lines.append(line.rstrip())
            line = " " * (indent + 1)
        line += text
    lines.append(line)
    return "\n".join(lines)


def lcg_values(n, seed, top):
    """n single-precision values from 0 to top with three decimals, from a small
    congruential sequence (reproducible test data, not the suite's generator)."""
    out, s = [], seed
    for _ in range(n):
        s = (s * 1103515245 + 12345) % 2147483648
        out.append(struct.unpack("<f", struct.pack("<f", (s >> 8) % (top * 1000) / 1000.0))[0])
    return out
