#!/usr/bin/env python3
"""Prints the benchmark figures of Google Benchmark JSON files as one table:
each figure as its median with the quartiles, beside its in-run reference and
the median of the paired ratios, then the other counters."""

import json
import sys

PAIRED = ("ms", "ref_ms", "ratio")


def spread(counters, name, digits):
    if name not in counters:
        return ""
    fmt = "{:.%df}" % digits
    return "%s [%s-%s]" % (fmt.format(counters[name]), fmt.format(counters[name + "_q1"]),
                           fmt.format(counters[name + "_q3"]))


def main(paths):
    for path in paths:
        with open(path) as f:
            results = json.load(f)
        rows = []
        for bench in results["benchmarks"]:
            if bench.get("run_type") == "aggregate":
                continue
            name = bench["name"].replace("/manual_time", "")
            name = "/".join(p for p in name.split("/") if not p.startswith("iterations:"))
            if bench.get("error_occurred"):
                rows.append((name, "ERROR: " + bench.get("error_message", ""), "", "", ""))
                continue
            counters = {k: v for k, v in bench.items() if isinstance(v, (int, float))}
            named = [k for k in counters if k.endswith("_q1")]
            extras = []
            for key in sorted(named):
                base = key[:-3]
                if base not in PAIRED:
                    extras.append("%s %s" % (base, spread(counters, base, 2)))
            for key in ("file_bytes", "byte_count", "frame_bytes", "bytes_per_frame",
                        "peak_rss_MiB", "highlight"):
                if key in counters:
                    extras.append("%s %.6g" % (key, counters[key]))
            rows.append((name, spread(counters, "ms", 3), spread(counters, "ref_ms", 3),
                         spread(counters, "ratio", 2), "; ".join(extras)))
        width = max((len(r[0]) for r in rows), default=10)
        print("%-*s  %-26s  %-26s  %-18s  %s" % (width, "figure", "median ms [quartiles]",
                                                 "reference ms", "ratio", "other"))
        for row in rows:
            print("%-*s  %-26s  %-26s  %-18s  %s" % (width, *row))
        print()


if __name__ == "__main__":
    main(sys.argv[1:])
