#!/usr/bin/env bash
# Two headless games play one online battle between two network namespaces whose link delays every
# packet by 80 ms (20 ms jitter) and loses 2 % of them, through vde_switch and wirefilter (the kernel
# here has no netem). The room service runs beside the first game; the second reaches both through the
# link. Checks that the battle ends on both sides with one winner, and reports how far the second
# game's ghost was from the first game's true position (median and p99, in units).
#
#   netns_battle.sh IRONRACE_BIN IRONRACE_ROOMS_BIN
# Exits 77 (skipped) without root or the vde tools.
set -euo pipefail
game=${1:?usage: netns_battle.sh IRONRACE_BIN IRONRACE_ROOMS_BIN}
rooms=${2:?usage: netns_battle.sh IRONRACE_BIN IRONRACE_ROOMS_BIN}
[ "$(id -u)" -eq 0 ] || { echo "netns_battle: needs root (network namespaces); skipped"; exit 77; }
for t in ip vde_switch wirefilter setsid; do
  command -v "$t" >/dev/null || { echo "netns_battle: $t missing (vde2); skipped"; exit 77; }
done

tag="ir$$"
nsA="${tag}a" nsB="${tag}b"
work=$(mktemp -d)
addrA=10.213.$(( $$ % 250 )).1 addrB=10.213.$(( $$ % 250 )).2
cleanup() {
  for p in "$work"/*.pid; do [ -f "$p" ] && kill "$(cat "$p")" 2>/dev/null || true; done
  [ -f "$work/wire.pgid" ] && kill -- "-$(cat "$work/wire.pgid")" 2>/dev/null || true
  ip netns del "$nsA" 2>/dev/null || true
  ip netns del "$nsB" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$nsA"
ip netns add "$nsB"
for side in A B; do
  ns=ns$side; ns=${!ns}; addr=addr$side; addr=${!addr}
  ip netns exec "$ns" ip link set lo up
  ip netns exec "$ns" vde_switch --daemon --hub --tap "tap$side" --sock "$work/sw$side" \
    --pidfile "$work/sw$side.pid" </dev/null >"$work/sw$side.log" 2>&1
  for _ in $(seq 50); do ip netns exec "$ns" ip link show "tap$side" >/dev/null 2>&1 && break; sleep 0.1; done
  ip netns exec "$ns" ip addr add "$addr/24" dev "tap$side"
  ip netns exec "$ns" ip link set "tap$side" up
done
# The link between the two switches: each direction delayed and lossy. wirefilter reads commands from
# its standard input and ends with it, so that stays open; its process group is ended at exit.
setsid -f sh -c "echo \$\$ > '$work/wire.pgid'; sleep infinity | wirefilter -v '$work/swA:$work/swB' -d 80+20 -l 2" \
  </dev/null >"$work/wire.log" 2>&1
sleep 0.5

port=27990
ip netns exec "$nsA" "$rooms" --address "$addrA" --port "$port" --log-level warning \
  </dev/null >"$work/rooms.log" 2>&1 &
echo $! > "$work/rooms.pid"
sleep 0.3
speed=${NETNS_BATTLE_SPEED:-2}
ip netns exec "$nsA" "$game" --headless --battle --mode multi --rooms "$addrA:$port" --seed 11 --name Ann \
  --speed "$speed" --trace "$work/a.trace" >"$work/a.out" 2>"$work/a.err" &
pa=$!
ip netns exec "$nsB" "$game" --headless --battle --mode multi --rooms "$addrA:$port" --seed 12 --name Bob \
  --speed "$speed" --trace "$work/b.trace" >"$work/b.out" 2>"$work/b.err" &
pb=$!
wait "$pa" || true
wait "$pb" || true
cat "$work/a.out" "$work/b.out"

winA=$(grep -o '"winner":"[a-z]*"' "$work/a.out" | cut -d'"' -f4 || true)
winB=$(grep -o '"winner":"[a-z]*"' "$work/b.out" | cut -d'"' -f4 || true)
fail=0
if [ "$winA" = none ] || [ -z "$winA" ] || [ -z "$winB" ]; then echo "netns_battle: a battle did not end"; fail=1; fi
if ! { [ "$winA" = player ] && [ "$winB" = opponent ]; } && ! { [ "$winA" = opponent ] && [ "$winB" = player ]; }; then
  echo "netns_battle: the two sides disagree: $winA / $winB"; fail=1
fi
grep -q '"opponentName":"Bob"' "$work/a.out" || { echo "netns_battle: A did not meet Bob"; fail=1; }

# The ghost on B against A's true position at the same wall-clock time (A's track interpolated).
awk 'NR == FNR { t[n] = $1; x[n] = $2; z[n] = $3; n++; next }
     {
       while (i + 1 < n && t[i + 1] <= $1) i++
       if (i + 1 >= n || t[i] > $1) next
       f = (t[i + 1] > t[i]) ? ($1 - t[i]) / (t[i + 1] - t[i]) : 0
       ax = x[i] + f * (x[i + 1] - x[i]); az = z[i] + f * (z[i + 1] - z[i])
       print sqrt(($4 - ax) ^ 2 + ($5 - az) ^ 2)
     }' "$work/a.trace" "$work/b.trace" | sort -g > "$work/errors"
m=$(wc -l < "$work/errors")
if [ "$m" -eq 0 ]; then echo "netns_battle: no ghost samples"; exit 1; fi
median=$(sed -n "$(( (m + 1) / 2 ))p" "$work/errors")
p99=$(sed -n "$(( m * 99 / 100 > 0 ? m * 99 / 100 : 1 ))p" "$work/errors")
echo "netns_battle: ghost error over $m frames: median $median, p99 $p99 units"
# The ghost glides within 3 units of the last state and jumps beyond: most of the time it is close.
awk -v med="$median" 'BEGIN { exit !(med < 3) }' || { echo "netns_battle: the ghost lags too far"; fail=1; }
exit $fail
