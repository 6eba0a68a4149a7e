# SPDX-License-Identifier: GPL-3.0-or-later
"""Every kind of JSON line the tools write goes through a real JSON parser and
keeps its values: decode, log --format jsonl, stats --format json (with bins),
match --format json, sweep --format jsonl and profile. Texts holding quotes,
backslashes, control characters and Cyrillic come through as they were.

usage: json_lines_test.py RLC_METER WORK_DIR SOURCE_DIR
"""
import json
import os
import struct
import subprocess
import sys

# Characters a text may hold that JSON must escape, one it must not touch, and
# a byte that is no UTF-8 (an argument's 0xFF), which comes out as U+FFFD:
# JSON is UTF-8 throughout. Each as given and as the JSON text holds it.
AWKWARD = [('"', '"'), ("\\", "\\"), ("\x01", "\x01"), ("\x1f", "\x1f"), ("\t", "\t"),
           ("ж", "ж"), ("\udcff", "\ufffd")]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run(argv):
    r = subprocess.run(argv, capture_output=True, check=False, timeout=120)
    try:
        out = r.stdout.decode("utf-8")
    except UnicodeDecodeError as e:
        raise AssertionError(f"{argv[1]}: the output is no UTF-8 ({e})") from None
    return r.returncode, out, r.stderr.decode("utf-8", "replace")


def parse_lines(out, what):
    """Each line as JSON; strict, so a raw control character fails."""
    lines = out.splitlines()
    check(lines, f"{what}: no output")
    parsed = []
    for n, line in enumerate(lines, 1):
        try:
            parsed.append(json.loads(line))
        except json.JSONDecodeError as e:
            raise AssertionError(f"{what}: line {n} is no JSON ({e}): {line!r}") from None
    return parsed


def texts(value):
    """Every string inside a parsed value, in order."""
    if isinstance(value, str):
        return [value]
    if isinstance(value, dict):
        return [t for v in value.values() for t in texts(v)]
    if isinstance(value, list):
        return [t for v in value for t in texts(v)]
    return []


def without_texts(value):
    """The value with its strings left out: the numbers, flags and nulls."""
    if isinstance(value, dict):
        return {k: without_texts(v) for k, v in value.items() if not isinstance(v, str)}
    if isinstance(value, list):
        return [without_texts(v) for v in value if not isinstance(v, str)]
    return value


def check_decode(tool, source):
    frames = os.path.join(source, "tests", "e2e", "decode_frames.txt")
    base_args = [tool, "decode", "--ref", "R=100", "--tol", "5%", frames]
    _, out, _ = run(base_args[:2] + ["--decimal", "."] + base_args[2:])
    plain = parse_lines(out, "decode")
    check(plain[0]["state"]["Rs"] == 100 and plain[0]["screen"]["L_Source_RLC"] == "100Ом",
          f"decode: first frame {plain[0]}")
    for arg, c in AWKWARD:
        _, out, _ = run(base_args[:2] + ["--decimal", arg] + base_args[2:])
        got = parse_lines(out, f"decode --decimal {c!r}")
        check(len(got) == len(plain), f"decode --decimal {c!r}: {len(got)} lines")
        check(any(c in t for g in got for t in texts(g)), f"decode --decimal {c!r}: never shown")
        for n, (g, p) in enumerate(zip(got, plain), 1):
            back = [t.replace(c, ".") for t in texts(g)]
            check(back == texts(p), f"decode --decimal {c!r}, line {n}: {back} != {texts(p)}")
            check(without_texts(g) == without_texts(p), f"decode --decimal {c!r}, line {n}")


def check_log(tool):
    for arg, c in AWKWARD:
        code, out, err = run([tool, "log", "--demo", "--part", "R=1k", "--count", "3",
                              "--format", "jsonl", "--decimal", arg, "--quiet"])
        check(code == 0, f"log --decimal {c!r}: status {code}: {err}")
        rows = parse_lines(out, f"log --decimal {c!r}")
        check([r["position"] for r in rows] == [1, 2, 3], f"log: positions {rows}")
        for r in rows:
            check(r["mode"] == "single" and r["name"] == "", f"log: {r}")
            primary = r["cells"][2]
            check(primary.startswith("R ") and c in primary and primary.endswith("Ом"),
                  f"log --decimal {c!r}: primary cell {primary!r}")
            scale = 1000 if primary.endswith("кОм") else 1
            shown = float(primary[2:].rstrip("кОм").strip().replace(c, "."))
            check(abs(shown * scale - r["primary"]) <= 0.01 * r["primary"],
                  f"log --decimal {c!r}: {primary!r} against {r['primary']}")
            check(abs(r["Rs"] - 1000) < 50 and r["frequency_hz"] > 0, f"log: {r}")
            check(len(r["frame"]) == 36 and int(r["frame"], 16) >= 0, f"log: frame {r['frame']}")
            check(r["screen"]["L_Prim_RLC"] == "R", f"log: screen {r['screen']}")


def journal_with_names(source, path, names):
    """The multi-part fixture with its parts renamed (the name and the grid's
    copy of it), written with the journal's own quoting."""
    def field(t):
        return '"' + t.replace('"', '""') + '"' if any(ch in t for ch in ';"\r\n') else t

    with open(os.path.join(source, "tests", "e2e", "journals", "multi.csv"),
              encoding="utf-8-sig") as f:
        lines = f.read().splitlines()
    order = []
    out = [lines[0]]
    for line in lines[1:]:
        cells = line.split(";")
        old = cells[3]
        if old not in order:
            order.append(old)
        new = names[order.index(old)]
        cells[3] = cells[5] = field(new)
        out.append(";".join(cells))
    with open(path, "w", encoding="utf-8-sig", newline="") as f:
        f.write("\r\n".join(out) + "\r\n")
    return [names[i] for i in range(len(order))]


def check_stats_and_match(tool, source, work):
    names = ['Рез "A"\\1', "таб\tвкл\x01\x1f", "C;2 ж"]
    journal = os.path.join(work, "names.csv")
    expected = journal_with_names(source, journal, names)
    code, out, err = run([tool, "stats", "--format", "json", "--ref", "C=10n", "--tol", "5%",
                          "--bins", "0.1%,0.5%", journal])
    check(code == 0, f"stats: status {code}: {err}")
    [s] = parse_lines(out, "stats")
    check([e["name"] for e in s["entries"]] == expected, f"stats: names {s['entries']}")
    check([e["rows"] for e in s["entries"]] == [2, 2, 1], f"stats: rows {s['entries']}")
    check(s["all"]["rows"] == 5 and s["all"]["primary"]["min"] == 1e-08
          and s["all"]["primary"]["max"] == 1.004e-08, f"stats: all {s['all']}")
    bands = s["bins"]["bands"]
    check([b["bin"] for b in bands][:2] == [1, 2] and bands[0]["band"] == "±0.1%"
          and bands[0]["lower"] == -0.1 and bands[0]["upper"] == 0.1, f"stats: bins {bands}")
    check(sum(b["count"] for b in bands) == s["bins"]["sorted"] == 5, f"stats: bins {s['bins']}")

    code, out, err = run([tool, "match", journal, "--size", "2", "--within", "1%",
                          "--format", "json"])
    check(code == 0, f"match: status {code}: {err}")
    [m] = parse_lines(out, "match")
    check(m == {"sets": [[1, 2], [3, 4]], "left": [5]}, f"match: {m}")


def check_sweep(tool):
    code, out, err = run([tool, "sweep", "--demo", "--part", "R=1k", "--freq", "100,1k",
                          "--readings", "2", "--format", "jsonl"])
    check(code == 0, f"sweep: status {code}: {err}")
    points = parse_lines(out, "sweep")
    check([p["frequency_hz"] for p in points] == [100, 1000], f"sweep: {points}")
    for p in points:
        check(abs(p["rs_ohm"] - 1000) < 50 and p["readings"] == 2
              and isinstance(p["settled"], bool)
              and (p["l_henry"] is None or p["c_farad"] is None), f"sweep: {p}")


def short_text(text, capacity):
    data = text.encode("cp1251")[:capacity]
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def check_profile(tool, work):
    names = ['Р"1\\', "к\x01\t\x1f"]
    settings = bytes([1, 3, 1, 2, 1, 1, 0, 1, 0, 1, 3, 0, 0, 1, 0, 0, 0, 0])
    entries = b""
    for name in names:
        e = (short_text(name, 10) + b"\0" + struct.pack("<i", 1) + short_text("1%", 5)
             + bytes([0, 0]) + short_text("1\"0", 10) + short_text("OFF", 5) + bytes([0, 0])
             + short_text("5", 10) + settings)
        assert len(e) == 72
        entries += e
    path = os.path.join(work, "names.hex1")
    with open(path, "wb") as f:
        f.write(struct.pack("<i", len(names)) + bytes(96) + entries)
    code, out, err = run([tool, "profile", path])
    check(code == 0, f"profile: status {code}: {err}")
    [p] = parse_lines(out, "profile")
    check([e["name"] for e in p["entries"]] == names, f"profile: names {p['entries']}")
    check(p["entries"][0]["primary"]["reference"] == '1"0', f"profile: {p['entries'][0]}")


def main():
    tool, work, source = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(work, exist_ok=True)
    check_decode(tool, source)
    check_log(tool)
    check_stats_and_match(tool, source, work)
    check_sweep(tool)
    check_profile(tool, work)
    print("ok")


if __name__ == "__main__":
    main()
