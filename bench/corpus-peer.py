"""The straightforward Python a user would write for KORPIX's lists: the kit's word rule as a
regular expression, collections.Counter over the tokens, the text read a line at a time.
Usage: corpus-peer.py C word file | N n file | K file reference | D word,word file | V file"""
import collections, math, re, sys

WORD = re.compile(r"[^\W_]+(?:['\-\u2019][^\W_]+)*")


def lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        yield from f


def collocates(node, path, span=5):
    freq, near, recent, waiting = collections.Counter(), collections.Counter(), [], []
    n = 0
    for line in lines(path):
        for w in WORD.findall(line):
            n += 1
            freq[w] += 1
            for i in range(len(waiting)):  # hits still counting their right window
                near[w] += 1
                waiting[i] -= 1
            waiting = [k for k in waiting if k > 0]
            if w == node:
                near.update(recent)
                waiting.append(span)
            recent = (recent + [w])[-span:]
    fn = freq[node]
    rows = []
    for c, o in near.items():
        e = fn * freq[c] / n
        rows.append((2 * o * math.log(o / e), c, o, freq[c], math.log2(o / e)))
    rows.sort(reverse=True)
    for ll, c, o, fc, mi in rows:
        print("%s\t%d\t%d\t%.2f\t%.2f" % (c, o, fc, mi, ll))


def clusters(n, path):
    count = collections.Counter()
    for line in lines(path):
        words = WORD.findall(line)
        count.update(zip(*(words[i:] for i in range(n))))
    for gram, k in count.most_common():
        if k >= 2:
            print("%d\t%s" % (k, " ".join(gram)))


def keywords(path, ref):
    a, b = collections.Counter(), collections.Counter()
    for line in lines(path):
        a.update(WORD.findall(line))
    for line in lines(ref):
        b.update(WORD.findall(line))
    c, d = sum(a.values()), sum(b.values())
    rows = []
    for w in set(a) | set(b):
        x, y = a[w], b[w]
        e1, e2 = c * (x + y) / (c + d), d * (x + y) / (c + d)
        ll = 2 * sum(o * math.log(o / e) for o, e in ((x, e1), (y, e2)) if o > 0)
        rows.append((ll, w, x, y))
    rows.sort(reverse=True)
    for ll, w, x, y in rows:
        print("%s\t%d\t%d\t%.2f" % (w, x, y, ll))


def density(targets, path):
    hits = {t: [] for t in targets}
    n = 0
    for line in lines(path):
        for w in WORD.findall(line):
            if w in hits:
                hits[w].append(n)
            n += 1
    for t in targets:
        cols = collections.Counter(p * 70 // n for p in hits[t])
        parts = collections.Counter(p * 10 // n for p in hits[t])
        print(t, len(hits[t]), len(parts), "".join("#" if cols[i] else " " for i in range(70)))


def vocabulary(path):
    count = collections.Counter()
    for line in lines(path):
        count.update(WORD.findall(line))
    n = sum(count.values())
    hapax = sum(1 for k in count.values() if k == 1)
    dis = sum(1 for k in count.values() if k == 2)
    print("tokens\t%d\ntypes\t%d\nttr\t%.4f\nhapax\t%d\ndis\t%d" % (n, len(count), len(count) / n, hapax, dis))


mode = sys.argv[1]
if mode == "C":
    collocates(sys.argv[2], sys.argv[3])
elif mode == "N":
    clusters(int(sys.argv[2]), sys.argv[3])
elif mode == "K":
    keywords(sys.argv[2], sys.argv[3])
elif mode == "D":
    density(sys.argv[2].split(","), sys.argv[3])
elif mode == "V":
    vocabulary(sys.argv[2])
