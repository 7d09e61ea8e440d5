#!/usr/bin/env bash
# Times connect exchanges against gatewayd on loopback: through the client library, and
# the same exchanges (same request line and headers) made by curl. Prints both medians
# and their ratio. Then the same as whole processes, as a user runs them: PAIRS runs of
# `vornctl connect` and of curl making one exchange, interleaved, with both medians and
# their ratio (start-up included: the libraries loaded and bound before anything runs).
# Usage: bench/connect-vs-curl.sh [COUNT] [PAIRS]   (defaults 200 and 60)
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-200}
pairs=${2:-60}
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target gatewayd vornctl bench_connect_exchanges >/dev/null

work=$(mktemp -d)
trap 'kill "$gatewayd_pid" 2>/dev/null || true; wait "$gatewayd_pid" 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cat >"$work/accounts.ini" <<'ACCOUNTS'
[bench]
password = Bench-2026
connection-limit = 9999
ACCOUNTS
build/release/tools/gatewayd/gatewayd --dir "$work" --accounts "$work/accounts.ini" \
    --tls-port 0 --port-file "$work/port" >"$work/gatewayd.log" 2>&1 &
gatewayd_pid=$!
for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    sleep 0.1
done
port=$(cat "$work/port")

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

build/release/bench/bench_connect_exchanges 127.0.0.1 "$port" "$work/ca.cer" bench Bench-2026 \
    "$count" 2>/dev/null >"$work/client.us"

query="uid=bench&password=Bench-2026&range=2&operation=connect&timeout=1"
for _ in $(seq "$count"); do
    echo "url = \"https://localhost:$port/vornofqel?$query\""
    echo "output = \"/dev/null\""
done >"$work/curl.cfg"
curl --silent --show-error --cacert "$work/ca.cer" \
    --resolve "localhost:$port:127.0.0.1" \
    -H "User-Agent:Mozilla/4.04[en](Win95;I;Nav)" -H "Pragma:no-cache" -H "Cache-Control:no-cache" \
    --write-out '%{time_total}\n' --config "$work/curl.cfg" |
    awk '{ printf "%.1f\n", $1 * 1000000 }' >"$work/curl.us"

client=$(median <"$work/client.us")
curl=$(median <"$work/curl.us")
echo "connect exchanges: $count each"
echo "client library median: ${client} us"
echo "curl median:           ${curl} us"
awk -v c="$client" -v k="$curl" 'BEGIN { printf "ratio client/curl:     %.2f (goal: at most 1.10)\n", c / k }'

mkdir -p "$work/client"
cp "$work/ca.cer" "$work/client/"
now() { date +%s%N; }
vornctl_connect() {
    build/release/src/cli/vornctl --workdir "$work/client" --gateway "localhost:$port" \
        connect -u bench -p Bench-2026 >/dev/null
}
curl_connect() {
    curl --silent --show-error --cacert "$work/ca.cer" --resolve "localhost:$port:127.0.0.1" \
        -H "User-Agent:Mozilla/4.04[en](Win95;I;Nav)" -H "Pragma:no-cache" \
        -H "Cache-Control:no-cache" --output /dev/null "https://localhost:$port/vornofqel?$query"
}
# One run of each that is not counted (the page cache), then the two in turn.
vornctl_connect
curl_connect
for _ in $(seq "$pairs"); do
    start=$(now)
    vornctl_connect
    echo $((($(now) - start) / 1000)) >>"$work/vornctl.us"
    start=$(now)
    curl_connect
    echo $((($(now) - start) / 1000)) >>"$work/curl-process.us"
done
vornctl=$(median <"$work/vornctl.us")
curl=$(median <"$work/curl-process.us")
echo "whole processes: $pairs interleaved pairs"
echo "vornctl connect median: ${vornctl} us"
echo "curl median:            ${curl} us"
awk -v c="$vornctl" -v k="$curl" 'BEGIN { printf "ratio vornctl/curl:     %.2f (goal: at most 0.80)\n", c / k }'
