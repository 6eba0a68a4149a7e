#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""rlc-meter fit on sweeps of the simulated meter, and its refusals.

Parts with known parasitics are swept over every frequency of the simulated
meter; the fit must give back their elements and self-resonance.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

TOOL = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def near(got, want, rel):
    return got is not None and abs(got - want) <= rel * abs(want)


# part, model, elements (key, value, allowed relative error), resonance in hertz
PARTS = [
    ("C=100u,esr=50m,esl=50n", "capacitor",
     [("c_farad", 100e-6, 0.02), ("esr_ohm", 0.05, 0.05), ("esl_henry", 50e-9, 0.05)],
     1 / (2 * math.pi * math.sqrt(100e-6 * 50e-9))),
    ("L=10m,rs=2,cp=200p", "inductor",
     [("l_henry", 10e-3, 0.02), ("rs_ohm", 2, 0.05), ("cp_farad", 200e-12, 0.05)],
     math.sqrt(1 / (10e-3 * 200e-12) - (2 / 10e-3) ** 2) / (2 * math.pi)),
]

with tempfile.TemporaryDirectory() as work:
    # Both sweeps at once: each takes a while at the meter's report interval.
    runs = []
    for i, (part, model, _, _) in enumerate(PARTS):
        path = os.path.join(work, f"part{i}.csv")
        runs.append((path, subprocess.Popen(
            [TOOL, "sweep", "--demo", "--part", part, "--readings", "2", "--out", path, "--quiet",
             "--fit", model],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)))
    for (path, p), (part, model, elements, srf) in zip(runs, PARTS):
        _, err = p.communicate(timeout=200)
        check(p.returncode == 0, f"sweep of {part} ends with 0, not {p.returncode}: {err}")
        # --fit with CSV: the fit as text beside the points.
        check(f"model: {model}" in err, f"sweep --fit of {part} tells the model: {err}")
        for mode in (["--model", model], []):
            out = subprocess.run([TOOL, "fit", path, "--format", "json", *mode],
                                 capture_output=True, text=True, timeout=30)
            check(out.returncode == 0, f"fit {part} {mode}: status {out.returncode} {out.stderr}")
            if out.returncode != 0:
                continue
            fit = json.loads(out.stdout)
            check(fit["model"] == model, f"fit {part} {mode}: model {fit['model']}")
            check(fit["points"] == 14, f"fit {part}: {fit['points']} points")
            for key, value, rel in elements:
                check(near(fit["params"].get(key), value, rel),
                      f"fit {part} {mode}: {key} {fit['params'].get(key)} vs {value}")
                check(fit["uncertainty"].get(key, 0) > 0,
                      f"fit {part}: {key} has an uncertainty")
            check(fit["bounds"] == {}, f"fit {part}: no element is a bound: {fit['bounds']}")
            check(near(fit["srf_hz"], srf, 0.02), f"fit {part}: srf {fit['srf_hz']} vs {srf}")
            check(fit["srf_in_range"] is True, f"fit {part}: resonance inside the sweep")
            check(0 < fit["rms_error_percent"] < 1, f"fit {part}: residual {fit}")
        text = subprocess.run([TOOL, "fit", path], capture_output=True, text=True, timeout=30)
        check(text.returncode == 0 and "self-resonance:" in text.stdout and "±" in text.stdout,
              f"fit {part} as text: {text.stdout}")

    # With JSON lines the fit is the last line; a part without measurable ESL
    # gets a bound.
    out = subprocess.run([TOOL, "sweep", "--demo", "--part", "C=1u,esr=2", "--freq",
                          "100,1k,10k,100k", "--format", "jsonl", "--fit", "auto", "--quiet"],
                         capture_output=True, text=True, timeout=120)
    lines = out.stdout.splitlines()
    check(out.returncode == 0 and len(lines) == 5, f"sweep --fit jsonl: {out.stdout} {out.stderr}")
    if lines:
        last = json.loads(lines[-1])
        check(last.get("model") == "capacitor", f"last line is the fit: {last}")
        check("esl_henry" in last.get("bounds", {}) and last["params"].get("esl_henry") is None,
              f"ESL of C=1u,esr=2 is a bound: {last}")

    # Refusals: one line, non-zero status.
    journal = os.path.join(work, "journal.csv")
    with open(journal, "w") as f:
        f.write("Дата;Время;Значение\r\n2026-01-01;10:00:00;1.0\r\n")
    few = os.path.join(work, "few.csv")
    with open(few, "w") as f:
        f.write("frequency_hz;rs_ohm;xs_ohm\r\n100;1;-10\r\n1000;1;-1\r\n")
    bad = os.path.join(work, "bad.csv")
    with open(bad, "w") as f:
        f.write("frequency_hz;rs_ohm;xs_ohm\r\n100;1;-10\r\nabc;1;-1\r\n")
    for args, status, words in [
        ([journal], 1, "is no sweep"),
        ([few], 1, "too few points"),
        ([few, "--model", "inductor"], 1, "inductor model"),
        ([bad], 1, "line 3"),
        ([os.path.join(work, "missing.csv")], 1, "missing.csv"),
        ([few, "--model", "transformer"], 2, "--model must be"),
        ([few, "--format", "xml"], 2, "--format"),
    ]:
        out = subprocess.run([TOOL, "fit", *args], capture_output=True, text=True, timeout=30)
        check(out.returncode == status, f"fit {args}: status {out.returncode}, not {status}")
        check(words in out.stderr.splitlines()[0] if out.stderr else False,
              f"fit {args}: says '{words}': {out.stderr}")
        check(out.stdout == "", f"fit {args}: prints nothing on standard output")
        if status == 1:
            check(len(out.stderr.splitlines()) == 1, f"fit {args}: one line: {out.stderr}")

sys.exit(1 if failures else 0)
