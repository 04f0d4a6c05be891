#!/usr/bin/env python3
"""The peer of the corpus index's phrase query: SQLite's full-text index FTS5, from Python's own
sqlite3, as a user of it would write it.

  fts5-peer.py build DB TEXT          each line of the text a row of an FTS5 table
  fts5-peer.py query DB PHRASE OUT    the number and text of every line holding the phrase

FTS5's tokenizer folds case, so the query is set beside KORPIX /S /I."""
import sqlite3
import sys


def build(db, text):
    con = sqlite3.connect(db)
    con.execute("pragma journal_mode=off")
    con.execute("pragma synchronous=off")
    con.execute("create virtual table t using fts5(line)")
    with open(text, encoding="utf-8", errors="replace", newline="") as f:
        con.executemany("insert into t(rowid, line) values (?, ?)",
                        ((n, line) for n, line in enumerate(f, 1)))
    con.commit()
    con.execute("insert into t(t) values ('optimize')")
    con.commit()


def query(db, phrase, out):
    con = sqlite3.connect(db)
    rows = con.execute("select rowid, line from t where t match ? order by rowid",
                       ('"' + phrase.replace('"', '""') + '"',))
    n = 0
    with open(out, "w", encoding="utf-8") as o:
        for rowid, line in rows:
            o.write(f"{rowid}\t{line}")
            n += 1
    return n


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "build":
        build(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == "query":
        query(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
