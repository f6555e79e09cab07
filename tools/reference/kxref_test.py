"""Checks of the shared reference pieces against the worked examples of the
line layouts and the free-form write, and against the signs that are easy
to lose: -0 keeps its minus sign in F and E fields (and in G, which writes
it in the E form), and every not-a-number prints as -nan.  Run by the tests
wherever python3 is present; needs nothing beyond its standard library."""
import math
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kxref  # noqa: E402


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


NAN = float("nan")
NEG_NAN = -NAN
INF = math.inf


class Fields(unittest.TestCase):
    def test_worked_examples(self):
        cases = [
            (kxref.fmt_f, 0.125, 5, 2, " 0.13"),
            (kxref.fmt_f, 2.675, 5, 2, " 2.67"),
            (kxref.fmt_f, 1234.5, 8, 0, "   1235."),
            (kxref.fmt_f, -0.25, 4, 2, "-.25"),
            (kxref.fmt_f, -0.001, 5, 2, "-0.00"),
            (kxref.fmt_f, 3.0e38, 9, 4, "*********"),
            (kxref.fmt_f, -(2.0**100), 36, 1, "  -1267650600228229401496703205376.0"),
            (kxref.fmt_e, 12345.67, 10, 4, "0.1235E+05"),
            (kxref.fmt_e, 0.0, 10, 4, "0.0000E+00"),
            (kxref.fmt_g, 9.99996, 12, 4, "   10.00    "),
            (kxref.fmt_g, 1.5, 12, 4, "   1.500    "),
            (kxref.fmt_g, -0.25, 12, 4, " -0.2500    "),
            (kxref.fmt_g, 1234.5, 12, 4, "   1235.    "),
            (kxref.fmt_g, 0.0, 12, 4, "  0.0000    "),
            (kxref.fmt_g, 12345.67, 12, 4, "  0.1235E+05"),
            (kxref.fmt_g, 0.000123, 12, 4, "  0.1230E-03"),
            (kxref.fmt_g, 0.09995, 12, 4, "  0.1000    "),
            (kxref.fmt_g, 9999.7, 12, 4, "  10000.    "),
        ]
        for fn, v, w, d, want in cases:
            self.assertEqual(fn(f32(v), w, d), want, (fn.__name__, v, w, d))

    def test_minus_zero_keeps_its_sign(self):
        self.assertEqual(kxref.fmt_f(-0.0, 5, 2), "-0.00")
        self.assertEqual(kxref.fmt_e(-0.0, 12, 4), " -0.0000E+00")
        self.assertEqual(kxref.fmt_e(-0.0, 10, 4), "-.0000E+00")
        # Only +0 takes the fixed form of a G field.
        self.assertEqual(kxref.fmt_g(-0.0, 12, 4), " -0.0000E+00")
        self.assertEqual(kxref.free_real(-0.0), "      -0.0000000")

    def test_infinities_and_every_nan(self):
        for fn in (kxref.fmt_f, kxref.fmt_e, kxref.fmt_g):
            for nan in (NAN, NEG_NAN):
                self.assertEqual(fn(nan, 10, 4), "      -nan", fn.__name__)
            self.assertEqual(fn(INF, 10, 4), "       inf", fn.__name__)
            self.assertEqual(fn(-INF, 10, 4), "      -inf", fn.__name__)
            self.assertEqual(fn(-INF, 3, 1), "***", fn.__name__)
        self.assertEqual(kxref.free_real(NAN), "            -nan")
        self.assertEqual(kxref.free_real(-INF), "            -inf")

    def test_results_beyond_the_largest_real_are_infinite(self):
        big = f32(3.0e38)
        self.assertEqual(kxref.mul(big, big), INF)
        self.assertEqual(kxref.sub(-big, big), -INF)
        # The largest REAL itself, and a sum that rounds back to it, stay finite.
        self.assertEqual(kxref.add(f32(3.4028234663852886e38), 1.0e30), 3.4028234663852886e38)

    def test_free_form_write(self):
        self.assertEqual(kxref.free_real(0.5), "       0.5000000")
        self.assertEqual(kxref.free_real(f32(2.0e7)), "  2.0000000E+007")
        self.assertEqual(kxref.free_real(f32(12345678.0)), "  1.2345678E+007")


if __name__ == "__main__":
    unittest.main()
