#!/usr/bin/env bash
# Builds the headless part (vornctl, gatewayd and the core's tests) for another architecture
# with Debian's cross compilers, runs the tests under qemu-user, and connects the cross-built
# vornctl to the cross-built gatewayd, both under qemu-user.
# armhf stands for the 32-bit routers (32-bit time_t and size_t), s390x for the big-endian ones.
# The target's libraries come from a Debian root of that architecture that mmdebstrap
# unpacks into build/root-ARCH: installed beside the host's own (multiarch), they would have
# to match the host's versions, and Debian's security archive carries no s390x.
# Installs what it needs (root or sudo); needs the network to Debian's mirror the first time.
# Usage: scripts/cross-test.sh armhf|s390x
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/client-settings.sh
source scripts/lib/client-settings.sh

readonly arch=${1:-}
case "$arch" in
armhf) readonly qemu=qemu-arm-static ;;
s390x) readonly qemu=qemu-s390x-static ;;
*)
    echo "usage: scripts/cross-test.sh armhf|s390x" >&2
    exit 2
    ;;
esac
readonly build=build/cross-$arch
readonly root=$PWD/build/root-$arch
readonly emulator=("/usr/bin/$qemu" -L "$root")
readonly user=student
readonly password=Campus-2026

# What the target's root holds: the libraries the core links, GoogleTest and the tests'
# JSON parser.
readonly root_packages=(libc6-dev libstdc++-12-dev libssl-dev libpugixml-dev libnl-3-dev
    libnl-route-3-dev libcurl4-openssl-dev libc-ares-dev libsystemd-dev libcli11-dev
    libgtest-dev libgmock-dev nlohmann-json3-dev)

# Tests that cannot work under qemu-user, each with the reason. They run on the host's own
# architecture (scripts/test.sh, CI).
excluded=(
    # qemu-user translates the link, address and route messages of rtnetlink but no
    # neighbour ones (it answers EOPNOTSUPP): the neighbour table, and the ARP guard against
    # the kernel's tables, which reads and writes it.
    '^NeighbourControl\.(ResolvesTheGatewaysHardwareAddressByAsking|AnAddressThatNobodyAnswersFails)$'
    '^NeighbourControl\.(WritesReadsAndDeletesAPermanentEntry|APermanentEntry.*)$'
    '^NetlinkTables(InNamespace)?\.(TheNeighboursOfThisMachine|Neighbours).*$'
    '^LinuxNetworkStateInNamespace\.(TheInterfaceListAndArpTableAreSorted|TheArpTableLeavesOutWhatIpNeighHides)$'
    '^GuardInNamespaces\.(Pins|Merges|ADisagreeing|NoUsableList|ACacheNear|TheWorker|Leaves).*$'
    '^(GuardUnderAttack|VornctlGuard)\.'
    '^Cases/RouteInUse\.IsTheOneGuarded/(Lower|Higher)MetricAddedLater '
    '^LiveReport\.NamesThisMachinesHostDefaultRouteAndAListeningPort$'
    # qemu-user has no NETLINK_SOCK_DIAG sockets: the IPv4 traffic of IPv6 sockets.
    '^LinuxNetworkStateInNamespace\.DualStackSocketsShowTheirIpv4Traffic$'
    # vornctl report, which warns of both gaps.
    '^ReportCommand\.(WritesTheReportInTheWorkdirAndPrintsItsPath|WritesTheNamesAndAliasesOf.*)$'
    # qemu-user runs posix_spawn's vfork as a fork, so an exec that fails in the child
    # cannot reach the parent: starting a missing program looks like a success.
    '^Launch\.StartsAProgramWithItsArgumentsAsTheyAre$'
    '^ToolLauncher\.RefusesWhatItCannotStart$'
    # /proc/PID/cmdline of a program under qemu-user shows qemu's own arguments, which the
    # program cannot reach to wipe its password from.
    '^Forms/PasswordArgument\.IsHiddenFromOtherUsersWhileTheCommandRuns/'
    # qemu-user refuses prctl(PR_SET_CHILD_SUBREAPER), by which the test waits on the gatewayd
    # that the killed program leaves behind.
    '^GatewaydProcessTest\.GatewaydEndsWithTheProgramThatStartedIt$'
    # Whole TLS exchanges bounded by 300 or 500 ms: an emulated handshake on a loaded
    # machine can take that long by itself, and the exchange then ends too early.
    '^Answers/TransportOpenAfterAnswer\.|^Behaviours/TransportSilentServer\.'
    '^TransportTest\.OneDeadlineBoundsTheWholeExchange$'
)
if [ "$arch" = s390x ]; then
    excluded+=(
        # A big-endian program under qemu-user on a little-endian host reads /proc/net/tcp
        # as the host's kernel prints it, in the host's byte order.
        '^LinuxNetworkStateInNamespace\.SocketsAreThoseOfTheNamespace$'
        # qemu-user swaps no next hop of a multipath route and no RTA_VIA gateway into the
        # program's byte order.
        '^LinuxNetworkStateInNamespace\.EveryNextHopIsARowAndAnIpv6GatewayMakesARouteIndirect$'
    )
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

install_packages() {
    local packages=("crossbuild-essential-$arch" qemu-user-static mmdebstrap cmake ninja-build
        ccache pkgconf)
    local missing=() package
    for package in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    $sudo apt-get -o DPkg::Lock::Timeout=900 update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y \
        --no-install-recommends "${missing[@]}"
}

# Unpacks the target's packages (and what they depend on) into the root, unless it holds
# them already; nothing of them runs on the host.
make_root() {
    local stamp=$root/.packages
    if [ "$(cat "$stamp" 2>/dev/null)" != "${root_packages[*]}" ]; then
        unpack_root
        echo "${root_packages[*]}" | $sudo tee "$stamp" >/dev/null
    fi
    # Under qemu -L a path that the root holds hides the host's: the programs use the host's
    # devices, temporary folder, host name and name servers.
    $sudo rm -rf "$root/dev" "$root/tmp" "$root/etc/hostname" "$root/etc/resolv.conf"
}

unpack_root() {
    echo "Unpacking a Debian 12 $arch root into $root"
    $sudo rm -rf "$root"
    local list
    list=$(
        IFS=,
        echo "${root_packages[*]}"
    )
    $sudo mmdebstrap --quiet --variant=extract --architectures="$arch" --include="$list" \
        bookworm "$root" "deb http://deb.debian.org/debian bookworm main" \
        "deb http://deb.debian.org/debian bookworm-updates main"
}

build_headless() {
    cmake --no-warn-unused-cli -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DVORN_DESKTOP=OFF -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/cross/$arch.cmake" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    cmake --build "$build" -j2
}

run_tests() {
    local pattern
    pattern=$(
        IFS='|'
        echo "${excluded[*]}"
    )
    # CTest starts every test through the toolchain's emulator.
    ctest --test-dir "$build" --output-on-failure --parallel 2 --exclude-regex "$pattern"
}

# ---- vornctl connect against gatewayd, both built for the target ----

gatewayd() { "${emulator[@]}" "$build/tools/gatewayd/gatewayd" "$@"; }
vornctl() { "${emulator[@]}" "$build/src/cli/vornctl" --workdir "$site/client" "$@"; }
connections_are() {
    local answer
    answer=$(gatewayd --dir "$site/gateway" --send "connections $user")
    [ "$answer" = "ok $1" ] || fail "gatewayd counts \"$answer\" connections, not $1"
}
fail() {
    echo "cross-test $arch: $*" >&2
    exit 1
}

start_gatewayd() {
    site=$PWD/$build/connect
    rm -rf "$site"
    mkdir -p "$site/gateway" "$site/client"
    cat >"$site/accounts.ini" <<ACCOUNTS
[$user]
password = $password
balance = 42.50
paid-addresses = yes
connection-limit = 2
ACCOUNTS
    # Not through the function: $! must be the emulator itself, which the trap stops.
    "${emulator[@]}" "$build/tools/gatewayd/gatewayd" --dir "$site/gateway" \
        --accounts "$site/accounts.ini" --tls-port 0 --http-port 0 --campus-port 0 \
        --domestic-port 0 --port-file "$site/port" >"$site/gatewayd.log" 2>&1 &
    gatewayd_pid=$!
    trap 'kill "$gatewayd_pid" 2>/dev/null || true; wait "$gatewayd_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 600); do
        [ -s "$site/port" ] && break
        kill -0 "$gatewayd_pid" 2>/dev/null || fail "gatewayd ended: $(cat "$site/gatewayd.log")"
        sleep 0.1
    done
    [ -s "$site/port" ] || fail "gatewayd did not start"
}

write_settings() {
    cp "$site/gateway/ca.cer" "$site/client/ca.cer"
    write_client_settings "$site/port" "$site/client/config.xml"
}

# Connects with the account given, then again with the one vornctl saved in its sealed
# settings file, and checks each time that gatewayd counts the connection.
connect_end_to_end() {
    start_gatewayd
    write_settings
    vornctl connect -u "$user" -p "$password" --range paid --remember-password ||
        fail "vornctl connect failed"
    connections_are 1
    vornctl disconnect -u "$user" -p "$password" || fail "vornctl disconnect failed"
    connections_are 0
    [ -s "$site/client/config" ] || fail "vornctl sealed no settings file"
    vornctl connect || fail "vornctl connect with the saved account failed"
    connections_are 1
    vornctl disconnect-all -u "$user" -p "$password" || fail "vornctl disconnect-all failed"
    connections_are 0
    echo "cross-test $arch: vornctl connected to gatewayd under qemu-user"
}

start=$SECONDS
install_packages
make_root
build_headless
run_tests
connect_end_to_end
echo "cross-test $arch: passed in $((SECONDS - start)) s"
