"""Independent computations of KORPIX's lists: the word rule as a regular expression, the
scores from their published formulas, written without looking at the program's arithmetic.
Usage: oracle.py MODE [args] files...   (prints the same tab-separated list as korpix /T)."""
import codecs, collections, decimal, math, re, sys
from fractions import Fraction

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


SPELLINGS = collections.defaultdict(collections.Counter)  # folded word -> its spellings


LEMMA, HEADS, STOP = {}, set(), set()  # /LEMMA: form -> headword; /STOP: the words left out


def read_lists(lemma, stop, fold):
    f = (lambda w: w.casefold()) if fold else (lambda w: w)
    for path in [lemma] if lemma else []:
        for line in read(path).splitlines():
            if not line.strip() or line.startswith(";"):
                continue
            head, forms = line.split("->", 1) if "->" in line else line.split("\t", 1)
            head = f(head.strip())
            HEADS.add(head)
            for w in forms.split(",") + [head]:
                LEMMA[f(w.strip())] = head
    for path in [stop] if stop else []:
        for line in read(path).splitlines():
            if line.strip() and not line.startswith(";"):
                w = f(line.strip())
                STOP.add(LEMMA.get(w, w))


def shown(w):
    """A folded word as the lists show it: its most frequent spelling, the first in UTF-8 byte
    order of equally frequent ones (a lemma list's headword as it is)."""
    if w not in SPELLINGS or w in HEADS:
        return w
    return min(SPELLINGS[w].items(), key=lambda kv: (-kv[1], kv[0].encode()))[0]


def sentence_ends(text, spans):
    """For each word of spans, whether a sentence ends between it and the next: the . ! and ?
    that end one, found once, swept against the gaps."""
    stops = [m.start() for m in re.finditer(r"[.!?]", text) if ends_sentence(text, m.start(), m.start() + 1)]
    ends, k = [], 0
    for i, (s, _, _, _) in enumerate(spans):
        nxt = spans[i + 1][0] if i + 1 < len(spans) else len(text)
        while k < len(stops) and stops[k] < s:
            k += 1
        ends.append(k < len(stops) and stops[k] < nxt)
    return ends


def tokens(path, fold):
    """The words of a file and, for each, whether a sentence ends after it; folded words are
    Unicode's full case folding (str.casefold), their spellings noted."""
    text = read(path)
    spans = [(m.start(), m.end(), m.group()) for m in WORD.finditer(text)]
    words, ends = [], []
    for i, (s, e, w) in enumerate(spans):
        c = w.casefold() if fold else w
        c = LEMMA.get(c, c)
        if fold or LEMMA:
            SPELLINGS[c][w] += 1
        words.append(c)
        nxt = spans[i + 1][0] if i + 1 < len(spans) else len(text)
        ends.append(ends_sentence(text, s, nxt))
    return words, ends


def g(x):
    return "%.10g" % x


def collocates(node, left, right, files, fold, span=False, near=None):
    match = word_matcher(node, fold)
    near = (word_matcher(near[0], fold), near[1]) if near else None
    freq, win_l, win_r, win_files, n = collections.Counter(), collections.Counter(), collections.Counter(), collections.defaultdict(set), 0
    fn = 0
    span_tokens = 0
    for f, path in enumerate(files):
        words, ends = tokens(path, fold)
        freq.update(words)
        n += len(words)
        hits = [i for i, w in enumerate(words) if match(w) and near_ok(words, ends, i, i, near)]
        fn += len(hits)
        if span:
            # Evert's span tokens: the union of the windows, each position once, given to the
            # first hit whose window holds it (left when that hit follows it).
            side = {}
            for h in hits:
                for j in range(max(0, h - left), min(len(words), h + right + 1)):
                    if j != h and j not in side:
                        side[j] = "L" if j < h else "R"
            for j, sd in side.items():
                (win_l if sd == "L" else win_r)[words[j]] += 1
                win_files[words[j]].add(f)
            span_tokens += len(side)
            continue
        for i in hits:
            for j in range(max(0, i - left), i):
                win_l[words[j]] += 1
                win_files[words[j]].add(f)
            for j in range(i + 1, min(len(words), i + right + 1)):
                win_r[words[j]] += 1
                win_files[words[j]].add(f)
    r1 = span_tokens if span else fn  # the table's first row
    rows = []
    for c in (set(win_l) | set(win_r)) - STOP:
        o = win_l[c] + win_r[c]
        fc = freq[c]
        expected = r1 * fc / n
        mi = math.log2(o / expected)
        t = (o - expected) / math.sqrt(o)
        # Dunning's G2 in its entropy form over the 2x2 table.
        cells = [o, r1 - o, fc - o, n - r1 - fc + o]
        klogk = lambda k: k * math.log(k) if k > 0 else 0.0
        if span and min(cells) < 0:
            sys.exit("a negative cell in the span-adjusted table of %s: %s" % (c, cells))
        if span:  # sum O ln(O/E) over the four cells, in 40 digits (small G2 of a large N)
            D = decimal.Decimal
            with decimal.localcontext() as ctx:
                ctx.prec = 40
                margins = [(r1, fc), (r1, n - fc), (n - r1, fc), (n - r1, n - fc)]
                ll = float(2 * sum(D(k) * (D(k) * D(n) / (D(r) * D(c))).ln()
                                   for k, (r, c) in zip(cells, margins) if k > 0))
        elif min(cells) >= 0:
            ll = 2 * (sum(klogk(k) for k in cells) - klogk(r1) - klogk(n - r1) - klogk(fc)
                      - klogk(n - fc) + klogk(n))
        else:  # a collocate in more windows than it occurs: the negative cells are left out
            margins = [(fn, fc), (fn, n - fc), (n - fn, fc), (n - fn, n - fc)]
            ll = 2 * sum(k * math.log(k / (r * c / n)) for k, (r, c) in zip(cells, margins) if k > 0)
        dice = 14 + math.log2(2 * o / (fn + fc))
        from fractions import Fraction
        key = {"LL": float("%.9g" % ll), "T": float("%.9g" % t), "F": o,
               "MI": Fraction(o, fc), "DICE": Fraction(o, fn + fc)}[ORDER or "LL"]
        rows.append((key, shown(c), [shown(c), str(o), str(win_l[c]), str(win_r[c]), str(fc),
                                             str(len(win_files[c])), g(mi), g(t), g(ll), g(dice)]))
    print("collocate\twindow\tleft\tright\ttext\tfiles\tMI\tt\tLL\tlogDice")
    for _, _, cells in sorted(rows, key=lambda r: (-r[0], r[1].encode())):  # by LL, then word
        print("\t".join(cells))


def print_clusters(count, where, minfreq):
    print("freq\tfiles\tlength\tcluster")
    rows = [(" ".join(shown(w) for w in k.split(" ")), k) for k in count
            if count[k] >= minfreq and not STOP & set(k.split(" "))]
    for text, k in sorted(rows, key=lambda r: (-count[r[1]], r[0].encode())):
        print("%d\t%d\t%d\t%s" % (count[k], len(where[k]), k.count(" ") + 1, text))


def clusters(lo, hi, must, minfreq, files, fold):
    count, where = collections.Counter(), collections.defaultdict(set)
    must = word_matcher(must, fold) if must is not None else None
    for f, path in enumerate(files):
        words, ends = tokens(path, fold)
        for i in range(len(words)):
            for n in range(lo, hi + 1):
                seq = words[i:i + n]
                if len(seq) < n or any(ends[i:i + n - 1]):
                    break
                if must is not None and not any(must(w) for w in seq):
                    continue
                key = " ".join(seq)
                count[key] += 1
                where[key].add(f)
    print_clusters(count, where, minfreq)


def phrase_clusters(search, minfreq, files, fold):
    """Each hit of the phrases counted by its words."""
    match, _ = query_matcher(search, fold)
    count, where = collections.Counter(), collections.defaultdict(set)
    for f, path in enumerate(files):
        words, ends = tokens(path, fold)
        for i in range(len(words)):
            n = match(words, ends, i)
            if n:
                key = " ".join(words[i:i + n])
                count[key] += 1
                where[key].add(f)
    print_clusters(count, where, minfreq)


LIST_LINE = re.compile(r" *[1-9][0-9]*  (\S+)\r?")


def reference_list(path, fold):
    """A RANKIX /F list's counts when every line that is not blank has its form; None for a text
    (few such lines); an error when most lines have it but not all."""
    raw = open(path, "rb").read().decode("utf-8", "cp437")
    if raw.startswith("\ufeff"):
        raw = raw[1:]
    counts, others, listed = collections.Counter(), [], 0
    for no, line in enumerate(raw.split("\n"), 1):
        if not line.strip(" \t\r"):
            continue
        m = LIST_LINE.fullmatch(line)
        if m and WORD.fullmatch(m.group(1)):
            listed += 1
            w, n = m.group(1), int(line.split()[0])
            c = w.casefold() if fold else w
            c = LEMMA.get(c, c)
            if fold or LEMMA:
                SPELLINGS[c][w] += n
            counts[c] += n
        else:
            others.append(no)
    if listed and not others:
        return counts
    if listed > len(others):
        sys.exit("line %d is not a line of a frequency list" % others[0])
    SPELLINGS.clear()
    return None


def keywords(text, ref, maxp, order, minfreq, fold):
    from fractions import Fraction
    a, files = collections.Counter(), collections.defaultdict(set)
    for f, path in enumerate(text):
        for w in tokens(path, fold)[0]:
            a[w] += 1
            files[w].add(f)
    text_spellings = dict(SPELLINGS)
    SPELLINGS.clear()
    b = reference_list(ref[0], fold) if len(ref) == 1 else None
    if b is None:
        b = collections.Counter()
        for path in ref:
            b.update(tokens(path, fold)[0])
    ref_spellings = dict(SPELLINGS)
    c, d = sum(a.values()), sum(b.values())
    rows = []
    for w in (set(a) | set(b)) - STOP:
        x, y = a[w], b[w]
        SPELLINGS.clear()
        SPELLINGS.update(text_spellings if x else ref_spellings)
        e1, e2 = c * (x + y) / (c + d), d * (x + y) / (c + d)
        ll = 2 * sum(o * math.log(o / e) for o, e in ((x, e1), (y, e2)) if o > 0)
        p = math.erfc(math.sqrt(ll / 2))  # chi-square with one degree of freedom
        side = (Fraction(x, c) > Fraction(y, d)) - (Fraction(x, c) < Fraction(y, d))
        if p > maxp or (x if side > 0 else y if side < 0 else max(x, y)) < minfreq:
            continue
        diff = math.inf if y == 0 else (x / c * 1e6 - y / d * 1e6) * 100 / (y / d * 1e6)
        lr = math.log2(((x or 0.5) / c) / ((y or 0.5) / d))
        # The sort scores, exact where they are ratios.
        exact = {"LL": float("%.9g" % ll),
                 "DIFF": math.inf if y == 0 else Fraction(x * d, y * c),
                 "LR": Fraction((2 * x or 1) * d, (2 * y or 1) * c),
                 "F": x if side >= 0 else y}[order]
        if side < 0 and order in ("DIFF", "LR"):
            exact = -exact
        rows.append(((0 if side > 0 else 1 if side < 0 else 2), exact, shown(w), side, x, y,
                     len(files[w]), ll, p, diff, lr))
    rows.sort(key=lambda r: (r[0], -r[1], r[2].encode()))
    print("keyword\t+/-\ttext\treference\tfiles\tLL\tp\t%DIFF\tLogRatio")
    for _, _, w, side, x, y, nf, ll, p, diff, lr in rows:
        print("\t".join([w, "+" if side > 0 else "-" if side < 0 else "=", str(x), str(y),
                         str(nf), g(ll), g(p), "inf" if diff == math.inf else g(diff), g(lr)]))


def layout(lengths, parts, whole_files=False):
    """Each word's part, file by file (a list per file), and each part's size: no part holds
    words of two files. The parts are shared among the files with words in proportion to their
    words (largest remainder, at least one a file); with more such files than parts (or parts
    0), one part a file, or (whole_files, for the plot's columns) a part by where a file starts."""
    n = sum(lengths)
    live = [f for f, m in enumerate(lengths) if m]
    if parts == 0 or (len(live) > parts and not whole_files):
        count = {f: 1 for f in live}
    elif len(live) > parts:
        start, where = 0, []
        for m in lengths:
            where.append([start * parts // n] * m)
            start += m
        sizes = [0] * parts
        for w in where:
            for x in w:
                sizes[x] += 1
        return where, sizes
    else:
        quota = {f: Fraction(lengths[f] * parts, n) for f in live}
        count = {f: min(max(int(quota[f]), 1), lengths[f]) for f in live}
        order = sorted(live, key=lambda f: -(quota[f] - count[f]))  # stable: file order
        for f in order:
            if sum(count.values()) >= parts:
                break
            if lengths[f] > count[f]:
                count[f] += 1
        for f in reversed(order):
            if sum(count.values()) <= parts:
                break
            if count[f] > 1:
                count[f] -= 1
    where, sizes, base = [], [], 0
    for f, m in enumerate(lengths):
        c = count.get(f, 0)
        w = [base + q * c // m for q in range(m)] if c else []
        where.append(w)
        sizes += [w.count(base + j) for j in range(c)]
        base += c
    return where, sizes


def dispersion(counts, sizes):
    """Juilland's D on the parts' relative frequencies and Gries's DP (2008), from their
    definitions, in exact fractions."""
    total, words, k = sum(counts), sum(sizes), len(counts)
    if not total:
        return 0.0, 0.0
    v = [Fraction(c, s) for c, s in zip(counts, sizes)]
    mean = sum(v) / k
    sd = math.sqrt(sum((x - mean) ** 2 for x in v) / k)
    d = 1 - (sd / mean) / math.sqrt(k - 1) if k > 1 else 0.0
    dp = sum(abs(Fraction(c, total) - Fraction(s, words)) for c, s in zip(counts, sizes)) / 2
    return float(d), float(dp)


def file_words(files, fold):
    """Each file's words, and the files each word occurs in."""
    texts, where = [], collections.defaultdict(set)
    for f, path in enumerate(files):
        words = tokens(path, fold)[0]
        for w in words:
            where[w].add(f)
        texts.append(words)
    return texts, where


def density(targets, parts, files, fold, plot, near=None):
    near = (word_matcher(near[0], fold), near[1]) if near else None
    texts, _ = file_words(files, fold)
    n = sum(len(t) for t in texts)
    # Each target's hits (a pattern: every word it matches; with near, those with the word near).
    hit, where = collections.defaultdict(set), collections.defaultdict(set)
    for t in targets:
        m = word_matcher(t, fold)
        for f, path in enumerate(files):
            words, ends = tokens(path, fold)
            for i, w in enumerate(words):
                if m(w) and near_ok(words, ends, i, i, near):
                    hit[t].add((f, i))
                    where[t].add(f)
    if plot:
        cols_of, _ = layout([len(t) for t in texts], 70, whole_files=True)
        for t in targets:
            cols = [0] * 70
            for f, col in enumerate(cols_of):
                for i, c in enumerate(col):
                    if (f, i) in hit[t]:
                        cols[c] += 1
            most = max(cols) or 1
            shade = " \u2591\u2592\u2593\u2588"
            print(t[:8].ljust(min(8, max(4, max(len(x) for x in targets)))) + " " +
                  "".join(shade[0 if k == 0 else -(-4 * k // most)] for k in cols))
        return
    part_of, sizes = layout([len(t) for t in texts], parts)
    print("word\tcount\tper 1000\tfiles\trange\tparts\tD\tDP")
    for t in targets:
        v = [0] * len(sizes)
        for f, part in enumerate(part_of):
            for i, x in enumerate(part):
                if (f, i) in hit[t]:
                    v[x] += 1
        total = sum(v)
        d, dp = dispersion(v, sizes)
        print("\t".join([t, str(total), g(1000 * total / n), str(len(where[t])),
                         str(sum(1 for x in v if x)), str(len(sizes)), g(d), g(dp)]))


def word_list(parts, files, fold):
    """/V /W: every word by frequency (then the shown spelling), with range and DP."""
    texts, where = file_words(files, fold)
    n = sum(len(t) for t in texts)
    part_of, sizes = layout([len(t) for t in texts], parts)
    counts = collections.defaultdict(lambda: [0] * len(sizes))
    for words, part in zip(texts, part_of):
        for w, x in zip(words, part):
            counts[w][x] += 1
    print("word\tcount\tper 1000\tfiles\trange\tparts\tDP")
    for w in sorted(counts, key=lambda w: (-sum(counts[w]), shown(w).encode())):
        v = counts[w]
        print("\t".join([shown(w), str(sum(v)), g(1000 * sum(v) / n), str(len(where[w])),
                         str(sum(1 for x in v if x)), str(len(sizes)), g(dispersion(v, sizes)[1])]))


def vocabulary(files, fold):
    allw, segs = [], []
    for path in files:
        words = [w for w in tokens(path, fold)[0] if w not in STOP]
        allw += words
        segs += [words[i:i + 1000] for i in range(0, len(words) - 999, 1000)]  # within a file
    freq = collections.Counter(allw)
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


def word_matcher(typed, fold):
    """A word pattern as Python's re: a plain word, * and ? wildcards, or /regex/."""
    if len(typed) >= 3 and typed[0] == "/" and typed[-1] == "/":
        rx = re.compile(typed[1:-1], re.I if fold else 0)
        return lambda w: rx.fullmatch(w) is not None
    if "*" in typed or "?" in typed:
        t = typed.casefold() if fold else typed
        rx = re.compile("".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in t),
                        re.S)
        return lambda w: rx.fullmatch(w) is not None
    t = typed.casefold() if fold else typed
    t = LEMMA.get(t, t)
    return lambda w: w == t


def query_matcher(search, fold):
    """match(ws, ends, i): the words of the shortest hit of the alternatives (each a word pattern,
    or a phrase with * and ** slots) that starts at word i, or 0; and whether any is a phrase."""
    singles, phrases = [], []
    for alt in search:
        words = alt.split()
        if len(words) == 1 and words[0] not in ("*", "**"):
            singles.append(word_matcher(words[0], fold))
        else:
            phrases.append([w if w in ("*", "**") else word_matcher(w, fold) for w in words])
    single_of = {}

    def match(ws, ends, i):
        """Words of the shortest hit starting at word i, or 0."""
        w = ws[i]
        if w not in single_of:
            single_of[w] = any(m(w) for m in singles)
        if single_of[w]:
            return 1
        if not phrases:
            return 0

        def go(slots, at):
            if not slots:
                return at
            s = slots[0]
            if s == "**":
                for n in range(4):
                    if any(k >= len(ws) or ends[k - 1] for k in range(at, at + n)):
                        break
                    r = go(slots[1:], at + n)
                    if r:
                        return r
                return 0
            if at >= len(ws) or (at > i and ends[at - 1]):
                return 0
            if s != "*" and not s(ws[at]):
                return 0
            return go(slots[1:], at + 1)
        for ph in phrases:
            r = go(ph, i)
            if r:
                return r - i
        return 0
    return match, bool(phrases)


def near_ok(ws, ends, i, j, near):
    """Whether the word near (matcher, n) is within n words of ws[i..j], in the same sentence."""
    if not near:
        return True
    m, n = near
    return (any(m(ws[i - d]) for d in range(1, n + 1)
                if i - d >= 0 and not any(ends[i - e] for e in range(1, d + 1))) or
            any(m(ws[j + d]) for d in range(1, n + 1)
                if j + d < len(ws) and not any(ends[j + e - 1] for e in range(1, d + 1))))


def concordance(search, keys, files, fold, near=None):
    match, phrases = query_matcher(search, fold)
    near_match = (word_matcher(near[0], fold), near[1]) if near else None
    hits = []
    for f, path in enumerate(files):
        lines = re.split(r"\r\n|\r|\n", read(path))  # a lone CR ends a line too
        if lines and lines[-1] == "":
            lines.pop()
        flat, spans = "", []
        for no, line in enumerate(lines, 1):
            line = "".join(" " if ord(ch) < 32 or ord(ch) == 127 else ch for ch in line)
            for m in WORD.finditer(line):
                spans.append((len(flat) + m.start(), len(flat) + m.end(), m.group(), no))
            flat += line + " "
        ws = [sp[2].casefold() if fold else sp[2] for sp in spans]
        ws = [LEMMA.get(w, w) for w in ws]
        ends = sentence_ends(flat, spans) if phrases or near_match else [False] * len(spans)
        for i in range(len(spans)):
            n = match(ws, ends, i)
            if not n:
                continue
            j = i + n - 1
            if not near_ok(ws, ends, i, j, near_match):
                continue
            s, e, no = spans[i][0], spans[j][1], spans[i][3]
            around = {k: "" for k in range(-5, 6)}
            around[0] = " ".join(spans[x][2].casefold() for x in range(i, j + 1))
            for k in range(1, 6):
                if i - k >= 0:
                    around[-k] = spans[i - k][2].casefold()
                if j + k < len(spans):
                    around[k] = spans[j + k][2].casefold()
            hits.append((f, no, flat[max(0, s - 400):s][-60:], flat[s:e], flat[e:e + 400][:60], around))
    order = [0 if k == "C" else (-int(k[1]) if k[0] == "L" else int(k[1])) for k in keys]
    hits.sort(key=lambda h: [h[5][k] for k in order])  # stable: text order for equal keys
    several = len(files) > 1
    print(("file\t" if several else "") + "line\tleft\thit\tright")
    for f, no, left, w, right, _ in hits:
        print(("%s\t" % files[f].rsplit("/", 1)[-1] if several else "") +
              "%d\t%s\t%s\t%s" % (no, left, w, right))


mode, args = sys.argv[1], sys.argv[2:]
fold = "--fold" in args
span = "--span" in args
ORDER = next((a[8:] for a in args if a.startswith("--order=")), None)
NEAR = next((a[7:] for a in args if a.startswith("--near=")), None)
NEAR = (NEAR.rsplit(":", 1)[0], int(NEAR.rsplit(":", 1)[1])) if NEAR else None
read_lists(next((a[8:] for a in args if a.startswith("--lemma=")), None),
           next((a[7:] for a in args if a.startswith("--stop=")), None), fold)
args = [a for a in args if a not in ("--fold", "--span") and not a.startswith("--order=")
        and not a.startswith(("--near=", "--lemma=", "--stop="))]
if mode == "C":
    collocates(args[0], int(args[1]), int(args[2]), args[3:], fold, span, NEAR)
elif mode == "NP":  # NP phrases minfreq files
    phrase_clusters(args[0].split(","), int(args[1]), args[2:], fold)
elif mode == "N":
    clusters(int(args[0]), int(args[1]), None if args[2] == "-" else args[2], int(args[3]), args[4:], fold)
elif mode == "K":  # K maxp order minfreq text reference
    keywords([args[3]], [args[4]], float(args[0]), args[1], int(args[2]), fold)
elif mode == "D":
    density(args[0].split(","), int(args[1]), args[2:], fold, False, NEAR)
elif mode == "DP":
    density(args[0].split(","), 10, args[1:], fold, True, NEAR)
elif mode == "V":
    vocabulary(args, fold)
elif mode == "W":  # W parts (0: a part a file) files
    word_list(int(args[0]), args[1:], fold)
elif mode == "S":  # S alternatives keys [--near=word:n] files
    concordance(args[0].split(","), args[1].split(","), args[2:], fold, NEAR)
