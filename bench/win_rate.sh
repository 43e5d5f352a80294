#!/usr/bin/env bash
# The built-in pilot's win rate against the AI, by the AI's difficulty and by route, over headless battles
# with both sides' power-ups as the content gives them.
#
#   bench/win_rate.sh [BINARY]      (default build/src/app/ironrace)
#   SEEDS=30 DIFFICULTIES="0.3 0.5 0.6 0.8" ROUTES="0 1 2 3 4 5 6" JOBS=7 taskset -c 8-14 bench/win_rate.sh
#   RAW=FILE keeps one line per battle: difficulty, route, seed, win (1/0), the player's lead at the end
#   (its progress minus the AI's), battle seconds.  EXTRA="--ai-loadout ..." adds flags to every battle.
set -euo pipefail
bin=${1:-build/src/app/ironrace}
seeds=${SEEDS:-30}
difficulties=${DIFFICULTIES:-"0.0 0.3 0.35 0.5 0.6 0.65 0.8 1.0"}
routes=${ROUTES:-"0 1 2 3 4 5 6"}
jobs=${JOBS:-$(nproc)}
export EXTRA=${EXTRA:-}
[[ -x $bin ]] || { echo "win_rate.sh: no game binary at $bin (make build first)" >&2; exit 2; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
for d in $difficulties; do
  for r in $routes; do
    for s in $(seq 1 "$seeds"); do echo "$d $r $s"; done
  done
done | xargs -P "$jobs" -n 3 sh -c '
  line=$("$0" --headless --battle --mode training --route "$2" --seed "$3" --difficulty "$1" $EXTRA 2>/dev/null || true)
  case $line in *"\"winner\":\"player\""*) w=1 ;; *) w=0 ;; esac
  # The lead: the player progress minus the opponent progress; the battle time.
  lead=$(echo "$line" | sed -n "s/.*\"player\":{\"progress\":\([-0-9.e]*\).*\"opponent\":{\"progress\":\([-0-9.e]*\).*/\1 \2/p" |
         awk "{ printf \"%.4f\", \$1 - \$2 }")
  t=$(echo "$line" | sed -n "s/.*\"battleTime\":\([0-9.]*\).*/\1/p")
  echo "$1 $2 $3 $w ${lead:-0} ${t:-0}"' "$bin" >"$out"
[[ -n ${RAW:-} ]] && cp "$out" "$RAW"

# One row per difficulty: the win rate over all routes, then per route.
printf "%-10s %6s" difficulty all
for r in $routes; do printf " %6s" "r$r"; done
echo
for d in $difficulties; do
  printf "%-10s" "$d"
  awk -v d="$d" '$1 == d { n++; w += $4 } END { printf " %5.0f%%", n ? 100 * w / n : 0 }' "$out"
  for r in $routes; do
    awk -v d="$d" -v r="$r" '$1 == d && $2 == r { n++; w += $4 } END { printf " %5.0f%%", n ? 100 * w / n : 0 }' "$out"
  done
  echo
done
