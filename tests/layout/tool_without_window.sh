#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command-line tool is started by scripts many times over: it must load no
# window library, and its sources include no window code.
# usage: tool_without_window.sh SRC RLC_METER
set -euo pipefail
src=$1 tool=$2
status=0
bad=$(grep -rnE '#include *[<"](app|control|connection|window)/|#include *<(QtWidgets|QtGui|QtCharts|QWidget|QApplication|QGuiApplication)' \
  "$src/cli" || true)
if [ -n "$bad" ]; then
  echo "src/cli includes window code:" >&2
  echo "$bad" >&2
  status=1
fi
loaded=$(ldd "$tool" | grep -E 'libQt6(Widgets|Gui|Charts|OpenGL|OpenGLWidgets|Svg|SvgWidgets)\.|libX11|libxcb|lib(E)?GL(X|ESv2)?\.|libOpenGL' || true)
if [ -n "$loaded" ]; then
  echo "$tool loads window libraries:" >&2
  echo "$loaded" >&2
  status=1
fi
[ $status -eq 0 ] && echo "rlc-meter loads and includes no window code"
exit $status
