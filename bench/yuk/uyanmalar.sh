#!/usr/bin/env bash
# System calls and thread wake-ups of the server per received packet in the low-rate case (three
# members in one room, all speaking: 150 packets in, 300 forwarded per second), counted with perf
# tracepoints, which do not depend on how busy the machine is. Needs root (perf).
#   bench/yuk/uyanmalar.sh [build folder] [seconds]
set -euo pipefail
B=${1:-build}
S=${2:-20}
out=$(mktemp)
perfOut=$(mktemp)
trap 'rm -f "$out" "$perfOut"' EXIT
"$B/bench/yuk/talvik-yuk" --sunucu "$B/sunucu/talvik-sunucu" --uye 3 --oda 1 --sure $((S + 4)) >"$out" 2>&1 &
gen=$!
for _ in $(seq 600); do grep -q hazır "$out" && break; sleep 0.1; done
pid=$(grep -o 'pid [0-9]*' "$out" | cut -d' ' -f2)
sleep 1
olaylar=context-switches,task-clock,raw_syscalls:sys_enter
for s in epoll_wait recvmmsg sendmmsg sendto timerfd_settime epoll_ctl futex read write; do
  olaylar+=",syscalls:sys_enter_$s"
done
# Voluntary switches are the threads' sleeps, each ended by a wake-up; involuntary ones are
# preemptions (on loopback, often by the generator that a send has just woken).
anahtarlar() { cat /proc/"$pid"/task/*/status | awk -v k="$1" '$1 == k":" { s += $2 } END { print s }'; }
v0=$(anahtarlar voluntary_ctxt_switches); n0=$(anahtarlar nonvoluntary_ctxt_switches)
perf stat -x, -e "$olaylar" -p "$pid" -- sleep "$S" 2>"$perfOut"
v1=$(anahtarlar voluntary_ctxt_switches); n1=$(anahtarlar nonvoluntary_ctxt_switches)
wait "$gen" || echo "generator failed"
cat "$out"
# 150 received packets a second: three speakers at 50 each.
paket=$((150 * S))
echo "per received packet ($paket packets in $S s):"
awk -F, -v p="$paket" '$1 ~ /^[0-9.]+$/ { printf "  %-36s %10.3f\n", $3, $1 / p }' "$perfOut"
awk -v p="$paket" -v v=$((v1 - v0)) -v n=$((n1 - n0)) \
  'BEGIN { printf "  %-36s %10.3f\n  %-36s %10.3f\n", "wake-ups (voluntary switches)", v / p, "preemptions", n / p }'
