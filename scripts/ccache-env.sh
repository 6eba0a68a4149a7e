# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the build scripts from the checkout's root: ccache, when present,
# as the compiler launcher, with paths taken relative to the checkout so that
# another clone of the project (CI's, a second work tree) reuses its objects.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
fi
