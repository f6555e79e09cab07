#!/usr/bin/env python3
"""Writes the transcript cases of KXAnova whose observed statistics are not
numbers (0/0): their significance levels are not numbers either, where
counts from 1 would read as the smallest level the randomizations can give
or as 100%.

factor_with_one_level: two factors, factor A with one level only, so its
sum of squares, its degrees of freedom and those of AB are 0; F of A and of
AB are 0/0.  200 randomizations of the data, SKIP 100, seed 5.

all_values_equal: one factor, three levels of three cases, every value 5:
every sum of squares is 0, F of A is 0/0, and so is the Levene statistic
(all deviations from the medians are 0).  Every randomized set has a zero
error mean square.  200 randomizations of the data, SKIP 100, seed 5.

    nan_levels.py CASES_FOLDER
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from anova_case import write_case  # noqa: E402

cases = sys.argv[1]
one_level = [["1", "1", "2.0"], ["1", "1", "3.1"], ["1", "2", "5.0"], ["1", "2", "6.2"], ["1", "3", "8.1"],
             ["1", "3", "9.0"]]
write_case(os.path.join(cases, "factor_with_one_level"), "data.dat", "One level of A", one_level, [1, 2], 3, 200, 100,
           5, "X")
equal = [[str(level), "5"] for level in (1, 2, 3) for _ in range(3)]
write_case(os.path.join(cases, "all_values_equal"), "data.dat", "All values equal", equal, [1], 2, 200, 100, 5, "X")
