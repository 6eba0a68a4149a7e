#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window composes its areas, not the other way round: the areas, and what
# all areas share, include neither the window nor the areas above them.
set -euo pipefail
src=$1
status=0
check() {
  local place=$1 pattern=$2
  local bad
  # A place that is gone would pass unseen.
  (cd "$src" && ls -d $place >/dev/null) || { status=1; return; }
  bad=$(cd "$src" && grep -rnHE "#include *[<\"]($pattern)/" $place || true)
  if [ -n "$bad" ]; then
    echo "src/$place includes code above it:" >&2
    echo "$bad" >&2
    status=1
  fi
}
check window 'app|control|connection'
check connection 'app|control'
check control 'app'
[ $status -eq 0 ] && echo "the areas include no code above them"
exit $status
