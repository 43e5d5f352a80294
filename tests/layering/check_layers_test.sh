#!/usr/bin/env bash
# Runs the layering check on small trees: a clean one passes; each fault fails with a line naming it.
set -uo pipefail
check=${1:?usage: check_layers_test.sh path/to/check-layers.sh}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0

# A tree of three layers, lowest first: platform/core, battle/core, battle.
make_tree() {
  rm -rf "$root/src"
  mkdir -p "$root/src/platform/core" "$root/src/battle/core"
  printf '#pragma once\n#include <vector>\n' >"$root/src/platform/core/math.h"
  printf '#include "platform/core/math.h"\n#include "battle/core/State.h"\n' >"$root/src/battle/core/State.h"
  printf '#include "battle/core/State.h"\n#include "battle/Driver.h"\n' >"$root/src/battle/Driver.cpp"
  printf '#pragma once\n' >"$root/src/battle/Driver.h"
}

# expect NAME EXIT_CODE PATTERN: runs the check and compares.
expect() {
  local name=$1 code=$2 pattern=$3 out rc
  out=$("$check" "$root/src" platform/core battle/core battle 2>&1)
  rc=$?
  if [[ $rc -ne $code ]] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL $name: exit $rc (wanted $code), output: $out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

make_tree
expect "clean tree passes" 0 '^$'

make_tree
printf '#include "battle/Driver.h"\n' >>"$root/src/platform/core/math.h"
expect "engine includes game code" 1 'platform/core/math.h:3 includes "battle/Driver.h": platform/core must not include battle'

make_tree
printf '#include "battle/Driver.h"\n' >>"$root/src/battle/core/State.h"
expect "lower layer includes a higher one" 1 'battle/core/State.h:3 includes "battle/Driver.h": battle/core must not include battle'

make_tree
printf '  #  include "battle/Driver.h"\n' >>"$root/src/battle/core/State.h"
expect "spaced include is still seen" 1 'battle/core must not include battle'

make_tree
mkdir -p "$root/src/lobby"
printf '#pragma once\n' >"$root/src/lobby/Waiting.h"
expect "folder in no layer" 1 'src/lobby/Waiting.h is in no layer'

make_tree
printf '#include "lobby/Waiting.h"\n' >>"$root/src/battle/Driver.cpp"
expect "include from a folder in no layer" 1 'includes "lobby/Waiting.h" from src/lobby, which is in no layer'

exit $((failures > 0))
