#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence's SPDX line at the top of every source file that tests/spdx_lint.sh (the
# test spdx_lint) finds without it: the first line, or the second after a "#!" line.
#   scripts/spdx.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tag='SPDX-License-Identifier: GPL-3.0-or-later'
{ tests/spdx_lint.sh . || true; } | sed -n "s/^no '.*' at the top of //p" | while IFS= read -r file; do
  case $file in
    *.cpp | *.h) line="// $tag" ;;
    *) line="# $tag" ;;
  esac
  if [[ $(sed -n 1p "$file") == '#!'* ]]; then
    sed -i "1a $line" "$file"
  else
    sed -i "1i $line" "$file"
  fi
done
tests/spdx_lint.sh . | tail -n1
