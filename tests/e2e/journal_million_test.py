# SPDX-License-Identifier: GPL-3.0-or-later
"""A journal of 1 000 000 rows goes through `rlc-meter stats` and `export`
under a memory limit the test sets: a reader that held the rows needed over
2 GB for it, one that streams needs a few tens of MB.

The limit is the address space (ulimit -v) for a plain build. A sanitized
build reserves terabytes of address space for its shadow memory, so there the
sanitizer's own resident-memory limit stands in for it.

usage: journal_million_test.py RLC_METER WORK_DIR SOURCE_DIR
"""
import json
import os
import resource
import subprocess
import sys
import zipfile

ROWS = 1000000
LIMIT_MB = 512  # wide: a streaming run stays under 60 MB


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def sanitized(tool):
    with open(tool, "rb") as f:
        return b"__asan_init" in f.read()


def run_limited(argv, asan, work):
    """Exit status, stdout, stderr and peak resident memory (MB) of a run
    under the limit."""
    env = dict(os.environ)
    if asan:
        # Freed memory sits in quarantine and would grow with the rows read.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [
            env.get("ASAN_OPTIONS"), f"hard_rss_limit_mb={LIMIT_MB}", "quarantine_size_mb=1"]))

    def limit():
        if not asan:
            resource.setrlimit(resource.RLIMIT_AS, (LIMIT_MB << 20, LIMIT_MB << 20))

    out_path = os.path.join(work, "run.out")
    with open(os.devnull, "rb") as null, open(out_path, "w+b") as out, \
            open(out_path + ".err", "w+b") as err:
        proc = subprocess.Popen(argv, stdin=null, stdout=out, stderr=err, env=env,
                                preexec_fn=limit)
        _, status, usage = os.wait4(proc.pid, 0)
        out.seek(0)
        err.seek(0)
        said, complaint = out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace")
    return os.waitstatus_to_exitcode(status), said, complaint, usage.ru_maxrss / 1024


def main():
    tool, work, source = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    asan = sanitized(tool)
    journal = os.path.join(work, "million.csv")
    book = os.path.join(work, "million.xlsx")
    subprocess.run([sys.executable, os.path.join(source, "bench", "make_inputs.py"), "journal",
                    str(ROWS), journal], check=True)
    try:
        code, out, err, peak = run_limited([tool, "stats", "--format", "json", journal], asan, work)
        check(code == 0, f"stats under {LIMIT_MB} MB: exit {code}: {err[-2000:]}")
        figures = json.loads(out)["all"]
        # Every seventh row of the made journal is a reject.
        want = {"rows": ROWS, "rejected": ROWS // 7, "passed": ROWS - ROWS // 7}
        got = {k: figures[k] for k in want}
        check(got == want, f"stats of {ROWS} rows: {got}, expected {want}")
        check(peak < LIMIT_MB, f"stats: peak memory {peak:.0f} MB")

        code, _, err, peak = run_limited([tool, "export", journal, book, "--decimal", ","], asan, work)
        check(code == 0 and not err.strip(), f"export under {LIMIT_MB} MB: exit {code}: {err[-2000:]}")
        check(peak < LIMIT_MB, f"export: peak memory {peak:.0f} MB")
        # Both sheets hold a header row and a row per journal row; reading
        # them cell by cell would take longer than the export, so their ends
        # are looked at.
        last = ROWS + 1
        with zipfile.ZipFile(book) as z:
            for name in ("xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"):
                with z.open(name) as sheet:
                    sheet.seek(max(0, z.getinfo(name).file_size - 4096))
                    tail = sheet.read().decode("utf-8", "replace")
                check(f'<row r="{last}"' in tail and f'<row r="{last + 1}"' not in tail,
                      f"{name}: does not end with row {last}")
    finally:
        run_out = os.path.join(work, "run.out")
        for path in (journal, book, run_out, run_out + ".err"):
            if os.path.exists(path):
                os.remove(path)


if __name__ == "__main__":
    main()
