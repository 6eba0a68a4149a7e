#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs `rlc-meter stats`, `export` and `decode` against what a user would
script instead, in turns, and prints the median time, the peak memory and the
ratios. Called by bench/peers.sh, which installs the peers first.

What each peer does, and does not do, next to ours:
- stats: python csv + statistics and pandas read the journal's verdict and its
  two values and give counts, mean, σ, minimum and maximum; they neither sort
  rows by kind of reject, nor read bins, nor compute Cp/Cpk, as ours does.
- export: ssconvert turns a tab-separated copy of the journal into one sheet
  of 22 columns, each parsed as a number, date or text (no column widths, no
  second sheet, no language); openpyxl writes the ten grid cells a row, and
  with --both-sheets also the sheet of plain numbers ours writes (no column
  widths). Ours writes both sheets with widths fitted to the texts.
- decode: wc -l only reads the lines; it bounds what reading the file costs.

usage: run.py RLC_METER [--before OLD_RLC_METER] [--rows N,N...] [--rounds N]
              [--decode-lines N] [--core-bench BENCH_DECODE] [--work DIR]
              [--no-ssconvert-above N]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def run_once(argv, stdout_path=os.devnull):
    """Wall seconds, processor seconds (user and system) and peak resident
    memory (MB) of one run; None when it failed."""
    with open(stdout_path, "wb") as out, open(os.devnull, "wb") as err:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=out, stderr=err)
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):  # 1: the journal's torn last line or a bad input line
        return None
    return seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def python_has(module):
    return subprocess.run([PYTHON, "-c", f"import {module}"], capture_output=True).returncode == 0


def measure(contenders, rounds, said=None):
    """Runs every contender once per round, in turns; medians per contender.
    A contender named in `said` (name: list) has what it printed added to its
    list each round."""
    times = {name: [] for name, _ in contenders}
    cpu = {name: [] for name, _ in contenders}
    peaks = {name: [] for name, _ in contenders}
    failed = set()
    for _ in range(rounds):
        for name, argv in contenders:
            if name in failed:
                continue
            if said is not None and name in said:
                with tempfile.NamedTemporaryFile() as out:
                    got = run_once(argv, out.name)
                    said[name].append(open(out.name, encoding="utf-8", errors="replace").read())
            else:
                got = run_once(argv)
            if got is None:
                failed.add(name)
                continue
            times[name].append(got[0])
            cpu[name].append(got[1])
            peaks[name].append(got[2])
    result = {}
    for name, _ in contenders:
        if name in failed or not times[name]:
            result[name] = None
        else:
            result[name] = (statistics.median(times[name]), statistics.median(cpu[name]),
                            max(peaks[name]))
    return result


def report(title, result, ours, notes):
    print(f"\n{title}")
    print(f"  {'':30} {'wall s':>8} {'cpu s':>8} {'peak MB':>8} {'ours faster (wall, cpu)':>24}"
          f" {'memory vs ours':>15}")
    base = result.get(ours)
    for name, figures in result.items():
        if figures is None:
            print(f"  {name:30} {'failed':>8}")
            continue
        seconds, cpu, peak = figures
        line = f"  {name:30} {seconds:8.3f} {cpu:8.3f} {peak:8.1f}"
        if base and name != ours:
            line += (f" {seconds / base[0]:11.2f}x {cpu / max(base[1], 1e-3):11.2f}x"
                     f" {peak / base[2]:14.2f}x")
        print(line)
    for note in notes:
        print(f"  note: {note}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("--before")
    ap.add_argument("--rows", default="100000,1000000")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--decode-lines", type=int, default=1000000)
    # The core's own rate is measured in the same turns as decode: measured
    # once apart, it saw another load than the runs it is set against.
    ap.add_argument("--core-bench")
    ap.add_argument("--work")
    ap.add_argument("--no-ssconvert-above", type=int, default=10**9)
    opt = ap.parse_args()

    work = opt.work or tempfile.mkdtemp(prefix="rlc-peers-")
    os.makedirs(work, exist_ok=True)
    make = os.path.join(os.path.dirname(HERE), "make_inputs.py")
    have_pandas = python_has("pandas")
    have_openpyxl = python_has("openpyxl")
    ssconvert = shutil.which("ssconvert")
    notes = []
    if not have_pandas:
        notes.append("pandas is missing (python3-pandas): its runs are left out")
    if not have_openpyxl:
        notes.append("openpyxl is missing (python3-openpyxl): its runs are left out")
    if not ssconvert:
        notes.append("ssconvert is missing (gnumeric): its runs are left out")
    ours = {"ours": opt.tool}
    if opt.before:
        ours = {"ours before": opt.before, "ours": opt.tool}
    print(f"work folder {work}; {opt.rounds} rounds, runs in turns; times are medians")

    for rows in (int(r) for r in opt.rows.split(",")):
        journal = os.path.join(work, f"journal_{rows}.csv")
        header = ["--old-header"] if opt.before else []
        subprocess.run([PYTHON, make, "journal", str(rows), journal, *header], check=True)
        size = os.path.getsize(journal) / 1e6

        contenders = [(f"rlc-meter stats ({n})", [t, "stats", journal]) for n, t in ours.items()]
        contenders.append(("python csv + statistics", [PYTHON, os.path.join(HERE, "stats_csv.py"),
                                                      journal]))
        if have_pandas:
            contenders.append(("pandas", [PYTHON, os.path.join(HERE, "stats_pandas.py"), journal]))
        report(f"stats, {rows} rows ({size:.0f} MB)", measure(contenders, opt.rounds),
               "rlc-meter stats (ours)", notes)

        out = os.path.join(work, "out.xlsx")
        contenders = [(f"rlc-meter export ({n})", [t, "export", journal, out, "--decimal", ","])
                      for n, t in ours.items()]
        if ssconvert and rows <= opt.no_ssconvert_above:
            # ssconvert reads a .csv by commas: given the journal it would make
            # four text cells a row, split at the decimal commas. A tab-separated
            # copy (made before the clock runs) gives it the 22 columns to parse.
            tabbed = os.path.join(work, f"journal_{rows}.tsv")
            subprocess.run([PYTHON, make, "tsv", journal, tabbed], check=True)
            contenders.append(("ssconvert (tab-separated copy)",
                               [ssconvert, "-I", "Gnumeric_stf:stf_csvtab", tabbed, out]))
        if have_openpyxl:
            contenders.append(("openpyxl write-only",
                               [PYTHON, os.path.join(HERE, "export_openpyxl.py"), journal, out]))
            # Ours writes a second sheet of plain numbers too; this peer does the same.
            contenders.append(("openpyxl, both sheets",
                               [PYTHON, os.path.join(HERE, "export_openpyxl.py"), journal, out,
                                "--both-sheets"]))
        report(f"export, {rows} rows ({size:.0f} MB)", measure(contenders, opt.rounds),
               "rlc-meter export (ours)", [])
        os.remove(journal)
        if os.path.exists(os.path.join(work, f"journal_{rows}.tsv")):
            os.remove(os.path.join(work, f"journal_{rows}.tsv"))

    frames = os.path.join(work, "frames.txt")
    subprocess.run([PYTHON, make, "frames", str(opt.decode_lines), frames], check=True)
    contenders = [(f"rlc-meter decode ({n})", [t, "decode", frames]) for n, t in ours.items()]
    contenders.append(("wc -l", ["wc", "-l", frames]))
    core = "core alone (bench_decode)"
    said = {core: []}
    if opt.core_bench:
        # As many frames as the file has lines.
        contenders.append((core, [opt.core_bench, str(max(1, opt.decode_lines // 1000)), "1"]))
    result = measure(contenders, opt.rounds, said)
    rates = [float(m.group(1)) for text in said[core]
             for m in [re.search(r"^core decode \+ read-outs: ([0-9.]+) frames/s", text, re.M)] if m]
    core_rate = statistics.median(rates) if rates else None
    result.pop(core, None)
    report(f"decode, {opt.decode_lines} frame lines", result, "rlc-meter decode (ours)", [])
    for name, figures in result.items():
        if figures and name.startswith("rlc-meter"):
            rate = opt.decode_lines / figures[0]
            cpu_rate = opt.decode_lines / max(figures[1], 1e-3)
            line = f"  {name}: {rate:,.0f} lines/s ({cpu_rate:,.0f} a processor second)"
            if core_rate:
                line += f", the core alone {core_rate:,.0f} frames/s ({core_rate / rate:.2f}x)"
            print(line)
    os.remove(frames)


if __name__ == "__main__":
    main()
