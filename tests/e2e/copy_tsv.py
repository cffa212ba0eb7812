#!/usr/bin/env python3
"""Writes what copying the whole table of a CSV file puts on the clipboard,
or its SHA-256 and length, the way the program copies it: the cells as
loaded (numbers as the grid shows them where that reads back as the same
value, else in the shortest text that does), joined by a tab, rows
by a line feed, no line feed after the last row, and a cell holding a tab or
a line break, or beginning with a quote, in quotes with its quotes doubled.

Usage: copy_tsv.py FILE.csv            -> "<sha256> <bytes>"
       copy_tsv.py --digest-stdin      -> the same of the bytes read
       copy_tsv.py --gen ROWS OUT.csv  -> writes the tricky test file
       copy_tsv.py --gen-floats ROWS OUT.csv -> a column of long floats
       copy_tsv.py --check-floats FILE.csv < clipboard -> compares the values"""
import csv
import decimal
import hashlib
import sys


def is_int(s):
    return s != "" and (s.lstrip("-").isdigit())


def is_float(s):
    try:
        float(s)
        return True
    except ValueError:
        return False


def display_float(v):
    """The grid's display text of a float."""
    mag = abs(v)
    whole = v == int(v)
    if whole and mag < 999999.0:
        return f"{v:.1f}"
    r = repr(v)
    # Shortest round-trip digits, always positional.
    s = r if "e" not in r else format(decimal.Decimal(r), "f")
    if len(s) <= 9:
        return s
    if 0.000001 <= mag <= 999999.0:
        f = f"{v:.6f}".rstrip("0")
        return f + "0" if f.endswith(".") else f
    m, e = f"{v:.4e}".split("e")
    return m + "e" + str(int(e))


def shortest_float(v):
    """The shortest text that reads back as the same value, positional or
    with an exponent, whichever is shorter (the positional on a tie), the
    exponent without '+' or leading zeros."""
    d = decimal.Decimal(repr(v)).normalize()
    sign, digits, exp = d.as_tuple()
    minus = "-" if sign else ""
    # A whole number's positional digits are its exact value (to_chars),
    # of the same length as the shortest digits padded with zeros.
    fixed = minus + (str(abs(int(v))) if exp >= 0 else format(abs(d), "f"))
    power = exp + len(digits) - 1
    mant = str(digits[0]) + ("." + "".join(map(str, digits[1:])) if len(digits) > 1 else "")
    sci = minus + mant + "e" + ("-" if power < 0 else "+") + f"{abs(power):02d}"
    if len(fixed) <= len(sci):
        return fixed
    return minus + mant + "e" + ("-" if power < 0 else "") + str(abs(power))


def float_text(v):
    """The text a copy gives a float: the display's text where it reads back
    as the same value, else the shortest text that does."""
    if v != v:
        return "NaN"
    if v in (float("inf"), float("-inf")):
        return "inf" if v > 0 else "-inf"
    shown = display_float(v)
    return shown if float(shown) == v else shortest_float(v)


def check_floats(path):
    """Reads the clipboard's text of one float column from stdin and compares
    it value by value with the file's column (after its header)."""
    with open(path, newline="", encoding="utf-8") as f:
        want = [float(r[0]) for r in list(csv.reader(f))[1:]]
    got = sys.stdin.read().split("\n")
    if len(got) != len(want):
        print(f"{len(got)} values copied, {len(want)} in the file")
        return 1
    bad = [(i, g, w) for i, (g, w) in enumerate(zip(got, want)) if float(g) != w]
    for i, g, w in bad[:5]:
        print(f"row {i + 1}: copied {g}, the file holds {w!r}")
    return 1 if bad else 0


def write_floats(rows, out):
    """One column of floats with 8 to 17 significant digits, the kind the
    grid shows rounded."""
    with open(out, "w", newline="", encoding="utf-8") as f:
        f.write("coord\n")
        for i in range(rows):
            v = ((i * 2654435761) % 1000003) / 7919.0 - 60.0
            f.write(f"{v:.{8 + i % 10}g}\n")


def cell(s):
    if any(c in s for c in "\t\n\r") or s.startswith('"'):
        return '"' + s.replace('"', '""') + '"'
    return s


def column_kinds(rows):
    """int, float or text per column, as the loader types them: a column is
    a number when every non-empty cell is one."""
    n = len(rows[0])
    kinds = []
    for c in range(n):
        vals = [r[c] for r in rows if c < len(r) and r[c] != ""]
        if vals and all(is_int(v) for v in vals):
            kinds.append("int")
        elif vals and all(is_float(v) for v in vals):
            kinds.append("float")
        else:
            kinds.append("text")
    return kinds


def text_cell(s):
    return cell(s)


def int_cell(s):
    return str(int(s)) if s else ""


def float_cell(s):
    return float_text(float(s)) if s else ""


CONVERTERS = {"text": text_cell, "int": int_cell, "float": float_cell}


def digest(path):
    with open(path, newline="", encoding="utf-8") as f:
        reader = csv.reader(f)
        next(reader)  # the header is not a row of the table
        first = []
        for r in reader:
            first.append(r)
            if len(first) == 100000:
                break
        convs = [CONVERTERS[k] for k in column_kinds(first)]
        h = hashlib.sha256()
        size = 0
        sep = ""
        batch = []

        def flush():
            nonlocal size
            b = "".join(batch).encode("utf-8")
            h.update(b)
            size += len(b)
            batch.clear()

        def emit(r):
            nonlocal sep
            batch.append(sep + "\t".join([f(v) for f, v in zip(convs, r)]))
            sep = "\n"
            if len(batch) >= 50000:
                flush()

        for r in first:
            emit(r)
        for r in reader:
            emit(r)
        flush()
    print(h.hexdigest(), size)


def generate(rows, out):
    """Cells with tabs, quotes, CR/LF and commas, numbers and accents."""
    words = ["alpha", "bravo", "Zürich", "naïve", "São Paulo", "kilo", "x"]
    with open(out, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["id", "amount", "price", "name", "note"])
        for i in range(rows):
            note = " ".join(words[(i * k) % len(words)] for k in range(1, 2 + i % 9))
            if i % 97 == 0:
                note += "\ttabbed"
            if i % 89 == 0:
                note += ' say "hi"'
            if i % 83 == 0:
                note += "\r\nsecond line"
            if i % 79 == 0:
                note += "\nthird"
            amount = "" if i % 50 == 0 else str((i * 7919) % 2000001 - 1000000)
            price = f"{((i * 104729) % 20000000) / 100.0 - 100000:.4f}"
            w.writerow([i + 1, amount, price, words[i % len(words)] + " " + str(i % 13), note])


def digest_stdin():
    h = hashlib.sha256()
    size = 0
    while True:
        b = sys.stdin.buffer.read(1 << 20)
        if not b:
            break
        h.update(b)
        size += len(b)
    print(h.hexdigest(), size)


if __name__ == "__main__":
    if sys.argv[1] == "--digest-stdin":
        digest_stdin()
    elif sys.argv[1] == "--check-floats":
        sys.exit(check_floats(sys.argv[2]))
    elif sys.argv[1] == "--gen-floats":
        write_floats(int(sys.argv[2]), sys.argv[3])
    elif sys.argv[1] == "--gen":
        generate(int(sys.argv[2]), sys.argv[3])
    else:
        digest(sys.argv[1])
