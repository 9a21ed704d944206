#!/usr/bin/env python3
"""Picks the benchmarks of one program that a filter names, for
tools/run_benchmarks.sh. Reads the program's benchmark names (its
--benchmark_list_tests output) on standard input and prints a
--benchmark_filter that matches exactly those whose name the filter, an
extended regular expression, finds anywhere in, letter case not counting; it
prints nothing when none matches, so the caller runs nothing there instead of
a program that writes no results.

  model_bench --benchmark_list_tests | bench_select.py FILTER
"""

import re
import sys

# The characters an extended regular expression gives a meaning.
SPECIAL = set(".^$|()[]{}*+?\\")


def escaped(name):
    return "".join("\\" + c if c in SPECIAL else c for c in name)


def selection(names, pattern):
    """The filter for the names the pattern finds, or "" for none."""
    wanted = re.compile(pattern, re.IGNORECASE)
    chosen = [n for n in names if n and wanted.search(n)]
    if not chosen:
        return ""
    return "^(" + "|".join(escaped(n) for n in chosen) + ")$"


def main(argv):
    if len(argv) != 2:
        print("usage: bench_select.py FILTER < names", file=sys.stderr)
        return 2
    try:
        filter_ = selection([line.strip() for line in sys.stdin], argv[1])
    except re.error as error:
        print("bench_select.py: the filter '%s' is no regular expression: %s" % (argv[1], error),
              file=sys.stderr)
        return 2
    if filter_:
        print(filter_)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
