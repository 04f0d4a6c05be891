"""Independent computations of KORPIX's lists: the word rule as a regular expression, the
scores from their published formulas, written without looking at the program's arithmetic.
Usage: oracle.py MODE [args] files...   (prints the same tab-separated list as korpix /T)."""
import codecs, collections, math, re, sys

codecs.register_error("cp437", lambda e: (e.object[e.start:e.end].decode("cp437"), e.end))
WORD = re.compile(r"[^\W_]+(?:['\-\u2019][^\W_]+)*")
ABBREV = {"Mr", "Mrs", "Ms", "Dr", "Prof", "St", "Mt", "Jr", "Sr", "Rev", "Capt", "Col", "Lt",
          "Sgt", "vs", "cf", "e.g", "i.e", "viz", "approx", "No", "Vol", "pp", "Fig"}
END_AFTER = re.compile(r"[.!?\"')\]}\u2019\u201d\u00bb]*(?:[ \t\r\n\f\v]|$)")


def read(path):
    return open(path, "rb").read().decode("utf-8", "cp437")


def ends_sentence(text, gap_from, gap_to):
    """A . ! or ? in text[gap_from:gap_to], closers after it, then a blank or the end."""
    for d in range(gap_from, gap_to):
        if text[d] not in ".!?":
            continue
        if text[d] == ".":
            p = d
            while p > 0 and text[p - 1] not in " \t\r\n\f\v" and d - p < 16:
                p -= 1
            if text[p:d].lstrip("([\"'") in ABBREV:
                continue
        if END_AFTER.match(text, d + 1):
            return True
    return False


def tokens(path, fold):
    """The words of a file and, for each, whether a sentence ends after it."""
    text = read(path)
    spans = [(m.start(), m.end(), m.group()) for m in WORD.finditer(text)]
    words, ends = [], []
    for i, (s, e, w) in enumerate(spans):
        words.append(w.lower() if fold else w)
        nxt = spans[i + 1][0] if i + 1 < len(spans) else len(text)
        ends.append(ends_sentence(text, s, nxt))
    return words, ends


def g(x):
    return "%.10g" % x


def collocates(node, left, right, files, fold):
    freq, win_l, win_r, win_files, n = collections.Counter(), collections.Counter(), collections.Counter(), collections.defaultdict(set), 0
    for f, path in enumerate(files):
        words, _ = tokens(path, fold)
        freq.update(words)
        n += len(words)
        for i, w in enumerate(words):
            if w != node:
                continue
            for j in range(max(0, i - left), i):
                win_l[words[j]] += 1
                win_files[words[j]].add(f)
            for j in range(i + 1, min(len(words), i + right + 1)):
                win_r[words[j]] += 1
                win_files[words[j]].add(f)
    fn = freq[node]
    rows = []
    for c in set(win_l) | set(win_r):
        o = win_l[c] + win_r[c]
        fc = freq[c]
        expected = fn * fc / n
        mi = math.log2(o / expected)
        t = (o - expected) / math.sqrt(o)
        # Dunning's G2 in its entropy form over the 2x2 table.
        cells = [o, fn - o, fc - o, n - fn - fc + o]
        klogk = lambda k: k * math.log(k) if k > 0 else 0.0
        if min(cells) >= 0:
            ll = 2 * (sum(klogk(k) for k in cells) - klogk(fn) - klogk(n - fn) - klogk(fc)
                      - klogk(n - fc) + klogk(n))
        else:  # a collocate in more windows than it occurs: the negative cells are left out
            margins = [(fn, fc), (fn, n - fc), (n - fn, fc), (n - fn, n - fc)]
            ll = 2 * sum(k * math.log(k / (r * c / n)) for k, (r, c) in zip(cells, margins) if k > 0)
        dice = 14 + math.log2(2 * o / (fn + fc))
        rows.append((float("%.9g" % ll), c, [c, str(o), str(win_l[c]), str(win_r[c]), str(fc),
                                             str(len(win_files[c])), g(mi), g(t), g(ll), g(dice)]))
    print("collocate\twindow\tleft\tright\ttext\tfiles\tMI\tt\tLL\tlogDice")
    for _, _, cells in sorted(rows, key=lambda r: (-r[0], r[1].encode())):  # by LL, then word
        print("\t".join(cells))


def clusters(lo, hi, must, minfreq, files, fold):
    count, where = collections.Counter(), collections.defaultdict(set)
    for f, path in enumerate(files):
        words, ends = tokens(path, fold)
        for i in range(len(words)):
            for n in range(lo, hi + 1):
                seq = words[i:i + n]
                if len(seq) < n or any(ends[i:i + n - 1]):
                    break
                if must is not None and must not in seq:
                    continue
                key = " ".join(seq)
                count[key] += 1
                where[key].add(f)
    print("freq\tfiles\tlength\tcluster")
    rows = [k for k in count if count[k] >= minfreq]
    for k in sorted(rows, key=lambda k: (-count[k], k.encode())):
        print("%d\t%d\t%d\t%s" % (count[k], len(where[k]), k.count(" ") + 1, k))


def keywords(text, ref, maxp, fold):
    a, files = collections.Counter(), collections.defaultdict(set)
    for f, path in enumerate(text):
        for w in tokens(path, fold)[0]:
            a[w] += 1
            files[w].add(f)
    b = collections.Counter()
    first = open(ref[0], encoding="utf-8").readline() if len(ref) == 1 else ""
    if re.fullmatch(r" *[1-9][0-9]*  \S+\n?", first):
        for line in open(ref[0], encoding="utf-8"):
            n, w = line.split()
            b[w.lower() if fold else w] += int(n)
    else:
        for path in ref:
            b.update(tokens(path, fold)[0])
    c, d = sum(a.values()), sum(b.values())
    rows = []
    for w in set(a) | set(b):
        x, y = a[w], b[w]
        e1, e2 = c * (x + y) / (c + d), d * (x + y) / (c + d)
        ll = 2 * sum(o * math.log(o / e) for o, e in ((x, e1), (y, e2)) if o > 0)
        p = math.erfc(math.sqrt(ll / 2))  # chi-square with one degree of freedom
        if p > maxp or x / c == y / d:
            continue
        diff = math.inf if y == 0 else (x / c * 1e6 - y / d * 1e6) * 100 / (y / d * 1e6)
        lr = math.log2(((x or 0.5) / c) / ((y or 0.5) / d))
        rows.append((x / c > y / d, ll, w, x, y, len(files[w]), p, diff, lr))
    rows.sort(key=lambda r: (not r[0], -float("%.9g" % r[1]), r[2].encode()))
    print("keyword\t+/-\ttext\treference\tfiles\tLL\tp\t%DIFF\tLogRatio")
    for pos, ll, w, x, y, nf, p, diff, lr in rows:
        print("\t".join([w, "+" if pos else "-", str(x), str(y), str(nf), g(ll), g(p),
                         "inf" if diff == math.inf else g(diff), g(lr)]))


def density(targets, parts, files, fold, plot):
    allw, where = [], collections.defaultdict(set)
    for f, path in enumerate(files):
        words = tokens(path, fold)[0]
        for w in words:
            where[w].add(f)
        allw += words
    n = len(allw)
    if plot:
        for t in targets:
            cols = [0] * 70
            for i, w in enumerate(allw):
                if w == t:
                    cols[i * 70 // n] += 1
            most = max(cols) or 1
            shade = " \u2591\u2592\u2593\u2588"
            print(t[:8].ljust(min(8, max(4, max(len(x) for x in targets)))) + " " +
                  "".join(shade[0 if k == 0 else -(-4 * k // most)] for k in cols))
        return
    print("word\tcount\tper 1000\tfiles\trange\tparts\tD")
    for t in targets:
        v = [0] * parts
        for i, w in enumerate(allw):
            if w == t:
                v[i * parts // n] += 1
        total = sum(v)
        mean = total / parts
        sd = math.sqrt(sum((x - mean) ** 2 for x in v) / parts)
        d = 1 - (sd / mean) / math.sqrt(parts - 1) if total else 0
        print("\t".join([t, str(total), g(1000 * total / n), str(len(where[t])),
                         str(sum(1 for x in v if x)), str(parts), g(d)]))


def vocabulary(files, fold):
    allw = []
    for path in files:
        allw += tokens(path, fold)[0]
    freq = collections.Counter(allw)
    segs = [allw[i:i + 1000] for i in range(0, len(allw) - 999, 1000)]
    ttr = len(freq) / len(allw)
    sttr = sum(len(set(s)) / 1000 for s in segs) / len(segs) if segs else ttr
    hapax = sum(1 for v in freq.values() if v == 1)
    print("measure\tvalue")
    for name, v in [("tokens", len(allw)), ("types", len(freq)), ("type/token ratio", g(ttr)),
                    ("standardised TTR (1,000 words)", g(sttr)), ("parts of 1,000 words", len(segs)),
                    ("hapax legomena", hapax), ("hapax share of types", g(hapax / len(freq))),
                    ("dis legomena", sum(1 for v in freq.values() if v == 2)),
                    ("files", len(files))]:
        print("%s\t%s" % (name, v))


def concordance(search, keys, files, fold):
    hits = []
    for f, path in enumerate(files):
        lines = read(path).split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        flat, spans = "", []
        for no, line in enumerate(lines, 1):
            line = line[:-1] if line.endswith("\r") else line  # CR LF is one line end
            line = "".join(" " if ord(ch) < 32 or ord(ch) == 127 else ch for ch in line)
            for m in WORD.finditer(line):
                spans.append((len(flat) + m.start(), len(flat) + m.end(), m.group(), no))
            flat += line + " "
        for i, (s, e, w, no) in enumerate(spans):
            if (w.lower() if fold else w) not in search:
                continue
            around = {k: "" for k in range(-5, 6)}
            for k in range(-5, 6):
                if 0 <= i + k < len(spans):
                    around[k] = spans[i + k][2].lower()
            hits.append((f, no, flat[max(0, s - 400):s][-60:], w, flat[e:e + 400][:60], around))
    order = [0 if k == "C" else (-int(k[1]) if k[0] == "L" else int(k[1])) for k in keys]
    hits.sort(key=lambda h: [h[5][k] for k in order])  # stable: text order for equal keys
    several = len(files) > 1
    print(("file\t" if several else "") + "line\tleft\thit\tright")
    for f, no, left, w, right, _ in hits:
        print(("%s\t" % files[f].rsplit("/", 1)[-1] if several else "") +
              "%d\t%s\t%s\t%s" % (no, left, w, right))


mode, args = sys.argv[1], sys.argv[2:]
fold = "--fold" in args
args = [a for a in args if a != "--fold"]
if mode == "C":
    collocates(args[0], int(args[1]), int(args[2]), args[3:], fold)
elif mode == "N":
    clusters(int(args[0]), int(args[1]), None if args[2] == "-" else args[2], int(args[3]), args[4:], fold)
elif mode == "K":
    keywords([args[1]], [args[2]], float(args[0]), fold)
elif mode == "D":
    density(args[0].split(","), int(args[1]), args[2:], fold, False)
elif mode == "DP":
    density(args[0].split(","), 10, args[1:], fold, True)
elif mode == "V":
    vocabulary(args, fold)
elif mode == "S":
    concordance(set(args[0].split(",")), args[1].split(","), args[2:], fold)
