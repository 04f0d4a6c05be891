"""Compares two tab-separated lists cell by cell: numbers to a relative 1e-7 (or, with
--places N, to N decimal places, for figures worked out by hand), text exactly."""
import math, sys

places = None
if sys.argv[1] == "--places":
    places = int(sys.argv[2])
    del sys.argv[1:3]
a = open(sys.argv[1], encoding="utf-8").read().split("\n")
b = open(sys.argv[2], encoding="utf-8").read().split("\n")
if len(a) != len(b):
    sys.exit("%d lines against %d" % (len(a), len(b)))
for no, (x, y) in enumerate(zip(a, b), 1):
    cx, cy = x.split("\t"), y.split("\t")
    ok = len(cx) == len(cy)
    for p, q in zip(cx, cy):
        if p == q:
            continue
        try:
            fp, fq = float(p), float(q)
            if places is None:
                ok = ok and math.isclose(fp, fq, rel_tol=1e-7, abs_tol=1e-9)
            else:
                ok = ok and abs(fp - fq) <= 0.5 * 10 ** -places
        except ValueError:
            ok = False
    if not ok:
        sys.exit("line %d differs:\n  got  %s\n  want %s" % (no, x, y))
