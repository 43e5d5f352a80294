#!/usr/bin/env bash
# Checks the layering of the source tree: a folder may include only itself and the folders before it in
# the order given, lowest first. Prints each include that reaches upward, and each source file in a
# folder that is in no layer, and exits non-zero if there is any.
#
#   check-layers.sh SRC_DIR LAYER...      (folders under SRC_DIR, lowest first)
set -euo pipefail
src=${1:?usage: check-layers.sh SRC_DIR LAYER...}
shift
(( $# > 0 )) || { echo "usage: check-layers.sh SRC_DIR LAYER..." >&2; exit 2; }
cd "$src"

# Every source file, then every include of a project header ("folder/File.h"), both read by one awk.
{
  find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./|F |'
  grep -rnoE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"]+"' . |
    sed -E 's|^\./([^:]+):([0-9]+):.*"([^"]+)"$|I \1 \2 \3|'
} | awk -v order="$*" '
  function folder(path) { if (path !~ /\//) return "."; sub(/\/[^\/]*$/, "", path); return path }
  BEGIN { n = split(order, l, " "); for (i = 1; i <= n; i++) rank[l[i]] = i }
  $1 == "F" && !(folder($2) in rank) {
    printf "layering: src/%s is in no layer\x27s folder\n", $2; bad = 1
  }
  $1 == "I" && (folder($2) in rank) {
    own = folder($2); dep = folder($4)
    if (!(dep in rank)) {
      printf "layering: src/%s:%s includes \"%s\" from src/%s, which is in no layer\n", $2, $3, $4, dep; bad = 1
    } else if (rank[dep] > rank[own]) {
      printf "layering: src/%s:%s includes \"%s\": %s must not include %s, a layer above it\n", $2, $3, $4, own, dep
      bad = 1
    }
  }
  END { exit bad }' >&2
