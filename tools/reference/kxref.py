"""Independent single-precision reference pieces, for working out the numbers
of expected transcripts by hand: REAL arithmetic (add, sub, mul, div), the
random number generator, the random permutation, the inversion of a
symmetric matrix, the I, F, E and G fields and the text of a line layout,
centring, and the free-form text of a REAL with its exact reading.

Every REAL operation is emulated by rounding the double result of one
operation on two floats to the nearest float (which is the correctly rounded
single-precision result).  Shares no code with the programs.
"""
import math
import struct
from decimal import ROUND_HALF_UP, Decimal, localcontext
from fractions import Fraction


def f32(x):
    """x rounded to single precision: beyond the largest float (from half a
    unit above it on), an infinity of its sign."""
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def z(x):
    """A zero result is +0."""
    return x + 0.0


def add(a, b):
    return z(f32(a + b))


def sub(a, b):
    return z(f32(a - b))


def mul(a, b):
    return z(f32(a * b))


def div(a, b):
    """A REAL quotient: a nonzero number over zero is an infinity, 0/0 not a number."""
    if b == 0:
        if a == 0 or a != a:
            return float("nan")
        return math.copysign(math.inf, a) * math.copysign(1, b)
    return z(f32(a / b))


def syminv(B, N, double=False):
    """The inverse of the symmetric block B ({(i, j): value}, 1-based, lower
    triangle read) by the packed Gauss-Jordan elimination without pivot
    search: {(i, j): value} for the whole block, or None when a pivot is
    exactly zero.  The work is in REAL operations; with double=True it is in
    double precision and each element is rounded to single precision at the
    end."""
    if double:
        q, s, p, done = (lambda a, b: a / b), (lambda a, b: a + b), (lambda a, b: a * b), f32
    else:
        q, s, p, done = div, add, mul, (lambda x: x)
    if N <= 1:
        if B[(1, 1)] == 0:
            return None
        return {(1, 1): done(q(1.0, B[(1, 1)]))}
    WA = [0.0] * (N * (N + 1) // 2 + 1)
    WB = [0.0] * (N + 1)
    for i in range(1, N + 1):
        for j in range(1, i + 1):
            WA[i * (i - 1) // 2 + j] = B[(i, j)]
    for k in range(1, N + 1):
        m = N + 1 - k
        piv = WA[1]
        kq = 1
        if piv == 0:
            return None
        for i in range(2, N + 1):
            kp = kq
            kq = kq + i
            elem = WA[kp + 1]
            WB[i] = -q(elem, piv)
            if i > m:
                WB[i] = -WB[i]
            for j in range(kp + 2, kq + 1):
                WA[j - i] = s(WA[j], p(elem, WB[j - kp]))
        kp = kp - 1
        WA[kq] = q(1.0, piv)
        for i in range(2, N + 1):
            WA[kp + i] = WB[i]
    inverse = {}
    for i in range(1, N + 1):
        for j in range(1, i + 1):
            inverse[(i, j)] = inverse[(j, i)] = done(WA[i * (i - 1) // 2 + j])
    return inverse


def from_bits(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


def key(v):
    """The suite's order: every NaN lowest, -0 below +0."""
    if math.isnan(v):
        return (0,)
    return (1, v, math.copysign(1.0, v))


def gt(a, b):
    return key(a) > key(b)


def lt(a, b):
    return key(a) < key(b)


C1, C2, C3 = from_bits(0x380A9151), from_bits(0x380A64D7), from_bits(0x380A5225)


class Rand:
    """The generator on its three words, all set to the seed."""

    def __init__(self, seed):
        self.w = [seed, seed, seed]

    def draw(self):
        w1, w2, w3 = self.w
        w1 = 171 * (w1 % 177) - 2 * (w1 // 177)
        w2 = 172 * (w2 % 176) - 35 * (w2 // 176)
        w3 = 170 * (w3 % 178) - 63 * (w3 // 178)
        if w1 < 0:
            w1 += 30269
        if w2 < 0:
            w2 += 30307
        if w3 < 0:
            w3 += 30323
        self.w = [w1, w2, w3]
        s = f32(f32(f32(w1 * C1) + f32(w2 * C2)) + f32(w3 * C3))
        return f32(s - math.floor(s))


def shuffle(gen, x):
    """Random order of x in place, continuing from its present order."""
    for k in range(len(x), 1, -1):
        j = int(f32(gen.draw() * k)) + 1
        if j > k:
            j = k
        x[k - 1], x[j - 1] = x[j - 1], x[k - 1]


def _special(x, w):
    """Every not-a-number prints as -nan, an infinity as inf or -inf, right-
    justified in the whole field; asterisks when the field is narrower."""
    t = "-nan" if x != x else ("-inf" if x < 0 else "inf")
    return "*" * w if len(t) > w else t.rjust(w)


def fmt_f(x, w, d):
    """An F field: the exact value rounded half away from zero."""
    if x != x or math.isinf(x):
        return _special(x, w)
    # Every digit of the largest single-precision numbers, and of doubles
    # near their own limit, with the decimals asked for.
    with localcontext() as ctx:
        ctx.prec = 400
        q = Decimal(x).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_UP)
        body = f"{abs(q):.{d}f}"
    neg = x < 0 or (x == 0 and math.copysign(1, x) < 0)
    if d == 0:
        body += "."
    t = ("-" if neg else "") + body
    if len(t) == w + 1 and body.startswith("0."):
        t = ("-" if neg else "") + body[1:]
    return "*" * w if len(t) > w else t.rjust(w)


def fmt_e(x, w, d):
    """An E field: mantissa 0.d digits, two exponent digits; -0 keeps its sign."""
    if x != x or math.isinf(x):
        return _special(x, w)
    neg = x < 0 or (x == 0 and math.copysign(1, x) < 0)
    if x == 0:
        digits, exp = "0" * d, 0
    else:
        a = Decimal(abs(x))
        exp = a.adjusted() + 1
        m = (a.scaleb(-exp)).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_UP)
        if m >= 1:
            exp += 1
            m = (a.scaleb(-exp)).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_UP)
        digits = format(m, "f")[2:]
    text = ("-" if neg else "") + "0." + digits + "E" + ("-" if exp < 0 else "+") + "%02d" % abs(exp)
    if len(text) == w + 1:
        text = text.replace("0.", ".", 1)
    return "*" * w if len(text) > w else text.rjust(w)


def fmt_i(v, w):
    """An I field: the integer right-justified, asterisks when too wide."""
    t = str(v)
    return "*" * w if len(t) > w else t.rjust(w)


def fmt_g(x, w, d):
    """A G field: fixed form followed by four blanks for a positive zero and
    for magnitudes from 0.1 up to below 10**d (after adding half a unit of
    the last digit), otherwise the E field."""
    if x != x or math.isinf(x):
        return _special(x, w)
    positive_zero = x == 0 and math.copysign(1, x) > 0
    r = abs(x) + 0.5 * 10.0 ** (-d)  # the exact float plus half a unit, in double
    r32 = f32(r)
    if positive_zero or (r >= 0.1 and r32 < f32(10.0 ** d)):
        k = 0
        if not positive_zero:
            while Decimal(r32) >= Decimal(10) ** k:
                k += 1
        t = fmt_f(x, w - 4, d - k)
        return "*" * w if t.startswith("*") else t + "    "
    return fmt_e(x, w, d)


def _parse_layout(s, i):
    """The items of a layout from s[i] (just after an opening parenthesis) to
    the matching closing one: ("lit", text), ("x", n), ("nl", n), ("stop",),
    ("prompt",), ("field", kind, repeat, w, d), ("group", n, items)."""
    items = []
    while True:
        c = s[i]
        if c in ", ":
            i += 1
        elif c == ")":
            return items, i + 1
        elif c == "'":
            j = s.index("'", i + 1)
            items.append(("lit", s[i + 1:j]))
            i = j + 1
        elif c == ":":
            items.append(("stop",))
            i += 1
        elif c == "$":
            items.append(("prompt",))
            i += 1
        else:
            j = i
            while s[j].isdigit():
                j += 1
            n = int(s[i:j]) if j > i else None
            c = s[j]
            if c == "(":
                if s[j + 1] == "'":
                    k = s.index("'", j + 2)
                    if s[k + 1] == ")":  # a repeated literal
                        items.append(("lit", s[j + 2:k] * (n or 1)))
                        i = k + 2
                        continue
                sub, i = _parse_layout(s, j + 1)
                items.append(("group", n or 1, sub))
            elif c == "/":
                items.append(("nl", n or 1))
                i = j + 1
            elif c == "X":
                items.append(("x", n))
                i = j + 1
            elif c in "IFEGA":
                k = j + 1
                while s[k].isdigit() or s[k] == ".":
                    k += 1
                spec = s[j + 1:k]
                w, _, d = spec.partition(".")
                items.append(("field", c, n or 1, int(w) if w else None, int(d) if d else 0))
                i = k
            else:
                raise ValueError("layout item not known at: " + s[i:])


class _LayoutDone(Exception):
    pass


def render(layout, *values):
    """The text that a line layout writes for the values, each line ended by
    \\n; a layout whose prompt mark was reached leaves its last line open."""
    items, end = _parse_layout(layout, layout.index("(") + 1)
    assert layout[end:].strip() == ""
    vals = list(values)
    state = {"pos": 0, "prompt": False}
    out = []

    def field(kind, w, d, v):
        if kind == "I":
            return fmt_i(v, w)
        if kind == "F":
            return fmt_f(v, w, d)
        if kind == "E":
            return fmt_e(v, w, d)
        if kind == "G":
            return fmt_g(v, w, d)
        return v if w is None else (v.rjust(w) if w > len(v) else v[:w])

    def run(nodes):
        for node in nodes:
            kind = node[0]
            if kind == "lit":
                out.append(node[1])
            elif kind == "x":
                out.append(" " * node[1])
            elif kind == "nl":
                out.append("\n" * node[1])
            elif kind == "stop":
                if state["pos"] >= len(vals):
                    raise _LayoutDone
            elif kind == "prompt":
                state["prompt"] = True
            elif kind == "field":
                for _ in range(node[2]):
                    if state["pos"] >= len(vals):
                        raise _LayoutDone
                    out.append(field(node[1], node[3], node[4], vals[state["pos"]]))
                    state["pos"] += 1
            else:
                for _ in range(node[1]):
                    run(node[2])

    groups = [k for k, node in enumerate(items) if node[0] == "group"]
    reuse = groups[-1] if groups else 0
    try:
        run(items)
        while True:
            if state["prompt"]:
                break
            out.append("\n")
            if state["pos"] >= len(vals):
                break
            before = state["pos"]
            run(items[reuse:])
            if state["pos"] == before:
                raise ValueError("layout reused without taking a value")
    except _LayoutDone:
        if not state["prompt"]:
            out.append("\n")
    return "".join(out)


def centred(values):
    """The mean of the values (summed in order) and the values less it."""
    s = 0.0
    for v in values:
        s = add(s, v)
    mean = div(s, float(len(values)))
    return mean, [sub(v, mean) for v in values]


def free_real(v):
    if v != v or math.isinf(v):
        return _special(v, 16)
    m = abs(v)
    if m == 0 or 2.0 ** -11 <= m < 1e6:
        t = fmt_f(v, 25, 7).strip()
    else:
        a = Decimal(m)
        e = a.adjusted()
        q = a.scaleb(-e).quantize(Decimal("1.0000000"), rounding=ROUND_HALF_UP)
        if q >= 10:
            e += 1
            q = a.scaleb(-e).quantize(Decimal("1.0000000"), rounding=ROUND_HALF_UP)
        t = ("-" if v < 0 else "") + str(q) + "E" + ("-" if e < 0 else "+") + "%03d" % abs(e)
    return t.rjust(16)


def read_real(text):
    """The REAL nearest to a decimal text (half-way: the even one), exactly;
    the exponent may be marked by E or D."""
    x = Fraction(Decimal(text.replace("d", "e").replace("D", "e")))
    f = f32(float(x))
    bits = struct.unpack("<I", struct.pack("<f", f))[0]
    near = [f]
    for b in (bits - 1, bits + 1):
        if 0 <= b < 2 ** 32:
            g = struct.unpack("<f", struct.pack("<I", b))[0]
            if math.isfinite(g):
                near.append(g)
    near.sort(key=lambda g: (abs(Fraction(g) - x), struct.unpack("<I", struct.pack("<f", g))[0] & 1))
    return near[0]


def round_trip(v):
    return read_real(free_real(v).strip())
