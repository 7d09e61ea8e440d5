#!/usr/bin/env bash
# The desktop program's costs, offscreen against the bundled gatewayd, each beside the same
# figure of a plain Qt Widgets window with the same kind of content (bench_plain_window, a
# program that links only Qt Widgets): the time from process start to the first paint
# (median of RUNS, the two programs interleaved), then the memory after IDLE seconds (the
# main window connected, with the probes running) and vornclient's wake-ups per second
# (context switches of all its threads).
# Usage: bench/vornclient.sh [RUNS] [IDLE]   (defaults 15 and 60)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
idle=${2:-60}

source bench/responders.sh
cmake --build build/release --target vornclient bench_first_paint bench_plain_window >/dev/null
mkdir -p "$work/client"
cp "$work/gateway/ca.cer" "$work/client/ca.cer"
cat >"$work/client/config.xml" <<SETTINGS
<?xml version="1.0" encoding="GBK"?>
<VORNClientConfig>
  <Style ConPrompt="false" AutoLogon="true"/>
  <Log><UserInfo Username="bench" Access="domestic" Password="Bench-2026"/><DefaultUser>bench</DefaultUser></Log>
  <HBSCam>127.0.0.1:$campus</HBSCam>
  <HBSDom>127.0.0.1:$domestic</HBSDom>
  <HBSInt>127.0.0.1:5432</HBSInt>
  <Server Host="localhost" Port="$tls" HttpPort="80"/>
</VORNClientConfig>
SETTINGS
export QT_QPA_PLATFORM=offscreen

first_paint() { # PROGRAM [ARGS]: prints microseconds from the start to the first paint
    local start painted
    start=$(date +%s%N)
    painted=$(cd "$work/client" && "$OLDPWD/build/release/bench/$1" "${@:2}" 2>/dev/null)
    echo $(((painted - start) / 1000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for _ in $(seq "$runs"); do
    first_paint bench_plain_window --empty >>"$work/empty"
    first_paint bench_plain_window >>"$work/plain"
    first_paint bench_first_paint >>"$work/main"
done
empty=$(median <"$work/empty")
plain=$(median <"$work/plain")
main=$(median <"$work/main")
echo "first paint, median of $runs: empty window ${empty} ms, plain window ${plain} ms," \
    "main window ${main} ms (ratio $(ratio "$main" "$plain"), goal 1.3 at most)"

# "resident private proportional" of a process, in kB.
memory() {
    local rss private proportional
    rss=$(awk '/VmRSS/ { print $2 }' /proc/"$1"/status)
    # Most resident pages are the shared libraries' and the fonts', which other programs
    # share; the private and proportional sizes tell what the program adds.
    private=$(awk '/^Private_(Clean|Dirty):/ { total += $2 } END { print total }' \
        /proc/"$1"/smaps_rollup)
    proportional=$(awk '/^Pss:/ { print $2 }' /proc/"$1"/smaps_rollup)
    echo "$rss $private $proportional"
}
describe() { # "resident private proportional" in kB, as MB
    awk '{ printf "resident %.1f MB (private %.1f MB, proportional %.1f MB)", $1 / 1024, $2 / 1024, $3 / 1024 }'
}

# One program at a time, so that neither shares the other's library pages.
(cd "$work/client" && exec "$OLDPWD/build/release/bench/bench_plain_window" --stay \
    >/dev/null 2>&1) &
plain_pid=$!
bench_pids+=("$plain_pid")
sleep "$idle"
plain_memory=$(memory "$plain_pid")
kill "$plain_pid"
wait "$plain_pid" 2>/dev/null || true

(cd "$work/client" && exec "$OLDPWD/build/release/src/app/vornclient" \
    --instance-name "$work/socket" >/dev/null 2>&1) &
client_pid=$!
bench_pids+=("$client_pid")
sleep 3 # start-up and the automatic log-on
# Context switches per thread, "tid count"; a thread that ends in between drops out, so only
# threads alive at both ends are counted.
switches() {
    for task in /proc/"$client_pid"/task/*; do
        awk -v tid="${task##*/}" '/ctxt_switches/ { total += $2 } END { print tid, total }' \
            "$task/status" 2>/dev/null
    done | sort
}
switches >"$work/before"
sleep "$idle"
switches >"$work/after"
delta=$(join "$work/before" "$work/after" | awk '{ total += $3 - $2 } END { print total + 0 }')
main_memory=$(memory "$client_pid")
echo "idle ${idle} s: plain window $(describe <<<"$plain_memory")"
echo "idle ${idle} s connected: vornclient $(describe <<<"$main_memory")," \
    "wake-ups $(awk -v d="$delta" -v s="$idle" 'BEGIN { printf "%.1f", d / s }') per second"
echo "proportional set ratio $(ratio "$(cut -d' ' -f3 <<<"$main_memory")" \
    "$(cut -d' ' -f3 <<<"$plain_memory")") (goal 1.5 at most)," \
    "resident ratio $(ratio "$(cut -d' ' -f1 <<<"$main_memory")" \
    "$(cut -d' ' -f1 <<<"$plain_memory")")"
