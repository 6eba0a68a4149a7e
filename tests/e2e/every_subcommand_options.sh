#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every subcommand answers --help with its usage (status 0, standard output)
# and refuses an unknown option and a missing value the same way: one line
# naming it, the usage, status 2.
# usage: every_subcommand_options.sh RLC_METER
set -u
meter=$1
failed=0 passed=0

fail() { echo "FAIL $*"; failed=$((failed + 1)); }

# subcommand | an option that takes a value
while read -r command valued; do
    out=$(timeout 10 "$meter" "$command" --help 2>/dev/null </dev/null)
    rc=$?
    if [ $rc -ne 0 ] || ! grep -qF "usage: rlc-meter $command" <<<"$out"; then
        fail "$command --help: status $rc: $out"
    else passed=$((passed + 1)); fi

    err=$(timeout 10 "$meter" "$command" --bogus 2>&1 >/dev/null </dev/null)
    rc=$?
    if [ $rc -ne 2 ] || ! grep -qxF "rlc-meter $command: unknown option --bogus" <<<"$err" ||
        ! grep -qF "usage: rlc-meter $command" <<<"$err"; then
        fail "$command --bogus: status $rc: $err"
    else passed=$((passed + 1)); fi

    [ "$valued" = "-" ] && continue
    err=$(timeout 10 "$meter" "$command" "$valued" 2>&1 >/dev/null </dev/null)
    rc=$?
    if [ $rc -ne 2 ] || ! grep -qxF "rlc-meter $command: $valued needs a value" <<<"$err"; then
        fail "$command $valued: status $rc: $err"
    else passed=$((passed + 1)); fi
done <<'LIST'
decode --lang
simulate --part
profile --model
export --lang
log --out
sweep --freq
stats --format
match --size
fit --model
lang-template -
lang-check -
lang-merge -
LIST

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
