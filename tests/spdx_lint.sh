#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file carries the licence's SPDX line at its top: the first line, or the second
# after a "#!" line. Lists each file without it and fails; scripts/spdx.sh adds the line.
#   spdx_lint.sh SOURCE_DIR
set -euo pipefail
cd "${1:?"the source folder"}"
tag='SPDX-License-Identifier: GPL-3.0-or-later'
missing=0
checked=0
while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  case $file in
    *.cpp | *.h) want="// $tag" ;;
    *) want="# $tag" ;;
  esac
  first=$(sed -n 1p "$file")
  [[ $first == '#!'* ]] && first=$(sed -n 2p "$file")
  if [ "$first" != "$want" ]; then
    echo "no '$want' at the top of $file"
    missing=$((missing + 1))
  fi
done < <(find src tests fuzz bench scripts cmake CMakeLists.txt test run .ci \
  -path fuzz/corpus -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.py' -o -name '*.cmake' \
     -o -name CMakeLists.txt -o -name test -o -name run \) -print0)
# A tree with nothing found is a wrong folder, not a clean one.
[ "$checked" -gt 0 ] || { echo "no source files under $PWD"; exit 1; }
echo "$checked files checked, $missing without the SPDX line"
[ "$missing" -eq 0 ]
