#!/usr/bin/env python3
"""tools/bench_select.py, case by case: which names a filter picks, letter
case not counting, and that a filter which picks none gives no filter at all,
so the benchmark run skips that program instead of reading results it never
wrote."""

import os
import re
import subprocess
import sys

SELECT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                      "bench_select.py")

NAMES = [
    "conversion_core/memory/random/format1/iterations:300/manual_time",
    "conversion_core/memory/smooth/format3/iterations:300/manual_time",
    "table_check/largest/cr/iterations:100/manual_time",
    "browser_redraw/settled/1000/iterations:60/manual_time",
]

# (filter, the names it picks)
CASES = [
    (".", NAMES),
    ("table_check", [NAMES[2]]),
    ("TABLE_CHECK", [NAMES[2]]),
    ("Smooth/Format3", [NAMES[1]]),
    ("format[13]", [NAMES[0], NAMES[1]]),
    ("^browser", [NAMES[3]]),
    ("settled|largest", [NAMES[2], NAMES[3]]),
    ("nothing like it", []),
    ("terminal_key", []),
]


def run(pattern, names):
    return subprocess.run([sys.executable, SELECT, pattern], input="\n".join(names) + "\n",
                          capture_output=True, text=True)


def main():
    failures = 0
    for pattern, expected in CASES:
        result = run(pattern, NAMES)
        got = result.stdout.strip()
        picked = [n for n in NAMES if got and re.fullmatch(got, n)]
        if result.returncode != 0 or picked != expected or (not expected and got):
            print("FAILED: filter %r picked %r (filter %r, status %d), not %r"
                  % (pattern, picked, got, result.returncode, expected))
            failures += 1
    # A name with characters a regular expression gives a meaning stands for itself.
    odd = ["a.b(c)/x+y", "aXb(c)/x+y"]
    got = run("a.b", odd).stdout.strip()
    if [n for n in odd if re.fullmatch(got, n)] != odd:
        print("FAILED: 'a.b' over %r gave %r" % (odd, got))
        failures += 1
    got = run(r"a\.b", odd).stdout.strip()
    if [n for n in odd if re.fullmatch(got, n)] != odd[:1]:
        print("FAILED: 'a\\.b' over %r gave %r" % (odd, got))
        failures += 1
    bad = run("(", NAMES)
    if bad.returncode != 2 or "no regular expression" not in bad.stderr:
        print("FAILED: an unbalanced filter gave status %d: %s" % (bad.returncode, bad.stderr))
        failures += 1
    if failures:
        print("%d of the selection cases failed" % failures)
        return 1
    print("every filter picks the benchmarks it names")
    return 0


if __name__ == "__main__":
    sys.exit(main())
