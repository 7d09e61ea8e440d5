#!/usr/bin/env bash
# The package under a real systemd: makes a Debian 12 root with mmdebstrap (the package's
# dependencies installed, the package itself not), boots it with systemd-nspawn -b
# --private-network, and runs this script inside as a boot service (--inside), which starts
# gatewayd and checks install, the guard service, a lingering user's keep service, upgrade,
# remove and purge, then powers the container off. Needs root, mmdebstrap, systemd-nspawn
# (systemd-container) and the network to Debian's mirror. Prints how long it took.
# Usage: scripts/system-test.sh [DEB]    (default: what scripts/package.sh built)
set -euo pipefail

readonly self=$(realpath "$0")
# Beside this script on the host, and in the container where prepare_root puts both.
# shellcheck source=scripts/lib/client-settings.sh
source "$(dirname "$self")/lib/client-settings.sh"
readonly user=student
readonly password=Campus-2026
readonly gateway_dir=/srv/gateway
# Where the container holds this script and what it sources.
readonly inside_dir=/usr/local/lib/vorn-system-test

# ---- inside the container ----

step() { echo "== $*"; }
fail() {
    echo "FAILED: $*"
    exit 1
}
check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; fi
}
# await SECONDS WHAT COMMAND...: runs COMMAND every half second until it succeeds.
await() {
    local seconds=$1 what=$2
    shift 2
    for _ in $(seq $((seconds * 2))); do
        if "$@" >/dev/null 2>&1; then
            echo "ok: $what"
            return 0
        fi
        sleep 0.5
    done
    fail "$what (waited ${seconds} s)"
}

gatewayd_send() { /usr/local/bin/gatewayd --dir "$gateway_dir" --send "$1"; }
connections_are() { [ "$(gatewayd_send "connections $user")" = "ok $1" ]; }
user_id() { id -u "$user"; }
as_user() {
    runuser -u "$user" -- env HOME="/home/$user" XDG_RUNTIME_DIR="/run/user/$(user_id)" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=/run/user/$(user_id)/bus" "$@"
}
keep_said() { journalctl -q _SYSTEMD_USER_UNIT=vornctl-keep.service -o cat | grep -q -- "$1"; }
keep_said_times() {
    [ "$(journalctl -q _SYSTEMD_USER_UNIT=vornctl-keep.service -o cat | grep -c -- "$1")" -ge "$2" ]
}
guard_pid() { systemctl show -p MainPID --value vornctl-guard.service; }
not_active_guard() { ! systemctl is-active --quiet vornctl-guard.service; }
not_active_keep() { ! as_user systemctl --user is-active --quiet vornctl-keep.service; }

start_gatewayd() {
    step "gatewayd"
    mkdir -p "$gateway_dir"
    cat >/srv/accounts.ini <<ACCOUNTS
[$user]
password = $password
balance = 42.50
paid-addresses = yes
connection-limit = 2
arrears-mode = no
ACCOUNTS
    systemd-run --quiet --unit=gatewayd /usr/local/bin/gatewayd --dir "$gateway_dir" \
        --accounts /srv/accounts.ini --tls-port 0 --http-port 0 --campus-port 0 \
        --domestic-port 0 --port-file /srv/port
    await 30 "gatewayd listens" test -s /srv/port
}

install_package() {
    step "install"
    DEBIAN_FRONTEND=noninteractive dpkg -i /root/vornclient.deb
    check "the guard is known and stays disabled" \
        test "$(systemctl is-enabled vornctl-guard.service || true)" = disabled
    check "the settings are a conffile" \
        grep -q '^ /etc/vornclient/config.xml ' <(dpkg-query -W -f='${Conffiles}\n' vornclient)
    # What a site does: its server and heartbeat servers in the site's settings, its CA beside.
    write_client_settings /srv/port /etc/vornclient/config.xml
    cp "$gateway_dir/ca.cer" /etc/vornclient/ca.cer
}

check_guard() {
    step "guard service"
    systemctl start vornctl-guard.service
    await 30 "the guard makes its first round" \
        sh -c 'journalctl -q -u vornctl-guard.service -o cat | grep -q "^gateway "'
    check "the guard runs" systemctl is-active --quiet vornctl-guard.service
    check "the guard took the site's settings" \
        cmp -s /etc/vornclient/config.xml /var/lib/private/vornclient-guard/config.xml
    local before
    before=$(guard_pid)
    step "upgrade"
    DEBIAN_FRONTEND=noninteractive dpkg -i /root/vornclient.deb
    check "an upgrade restarts the running guard" \
        test "$(guard_pid)" != "$before" -a "$(guard_pid)" != 0
    check "the guard runs the installed vornctl" \
        test "$(readlink "/proc/$(guard_pid)/exe")" = /usr/bin/vornctl
    systemctl stop vornctl-guard.service
    check "the guard stopped cleanly" \
        test "$(systemctl show -p Result --value vornctl-guard.service)" = success
}

check_keep() {
    step "keep service of a lingering user"
    useradd --create-home "$user"
    loginctl enable-linger "$user"
    await 60 "the user's manager runs" systemctl is-active --quiet "user@$(user_id).service"
    as_user vornctl connect -u "$user" -p "$password" --remember-password >/dev/null
    check "the per-user folder holds the site's certificates" \
        cmp -s /etc/vornclient/ca.cer "/home/$user/.local/share/vornclient/ca.cer"
    as_user vornctl disconnect -u "$user" -p "$password"
    as_user systemctl --user enable --now vornctl-keep.service
    await 60 "keep connects and reaches the domestic server" keep_said "reach domestic"
    check "one connection is open" connections_are 1
    gatewayd_send "drop $user"
    await 120 "keep reconnects after gatewayd dropped the connection" keep_said " reconnected from "
    check "one connection is open again" connections_are 1
    as_user systemd-analyze --user security vornctl-keep.service | tail -n 1
    check "the keep unit's exposure is 5.0 or less" awk -v limit=5.0 \
        '/Overall exposure level/ { found = 1; exit !($(NF - 2) <= limit) } END { if (!found) exit 1 }' \
        <(as_user systemd-analyze --user security vornctl-keep.service)
    as_user systemctl --user stop vornctl-keep.service
    check "keep disconnected on stop" keep_said "stopped and disconnected"
    check "no connection is open" connections_are 0
}

check_remove_and_purge() {
    step "remove"
    systemctl enable --now vornctl-guard.service
    as_user systemctl --user start vornctl-keep.service
    await 60 "keep connects again" keep_said_times "reach domestic" 2
    DEBIAN_FRONTEND=noninteractive apt-get remove -y vornclient >/dev/null
    check "remove stopped the guard" not_active_guard
    check "remove stopped the keep service" not_active_keep
    check "the stopped keep service disconnected" connections_are 0
    step "purge"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y vornclient >/dev/null
    check "purge left no unit link" \
        test -z "$(find /etc/systemd -name 'vornctl-*' -print)"
    check "purge left no guard state" \
        test ! -e /var/lib/private/vornclient-guard -a ! -L /var/lib/vornclient-guard
}
inside() {
    exec > >(tee /root/system-test.log) 2>&1
    trap 'status=$?; echo "$([ $status -eq 0 ] && echo passed || echo failed)" >/root/system-test.result; systemctl poweroff --no-block' EXIT
    start_gatewayd
    install_package
    check_guard
    check_keep
    check_remove_and_purge
}

# ---- on the host ----

make_root() {
    local root=$1 deb=$2
    # The package is installed once to bring in its dependencies and purged again, so that
    # the booted system installs it for real while the network is closed.
    mmdebstrap --quiet --variant=apt \
        --include=systemd,systemd-sysv,dbus,dbus-user-session,libpam-systemd,iproute2 \
        --customize-hook="cp '$deb' \"\$1/root/vornclient.deb\"" \
        --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /root/vornclient.deb >/dev/null' \
        --customize-hook='chroot "$1" dpkg --purge vornclient >/dev/null' \
        bookworm "$root"
}

prepare_root() {
    local root=$1
    install -m 0755 build/package-release/tools/gatewayd/gatewayd "$root/usr/local/bin/gatewayd"
    install -D -m 0755 "$self" "$root$inside_dir/system-test.sh"
    install -D -m 0644 "$(dirname "$self")/lib/client-settings.sh" \
        "$root$inside_dir/lib/client-settings.sh"
    # mmdebstrap writes no hosts file; the site names its server "localhost".
    printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
    cat >"$root/etc/systemd/system/vorn-system-test.service" <<UNIT
[Unit]
Description=VORNClient system test
After=multi-user.target

[Service]
Type=oneshot
ExecStart=$inside_dir/system-test.sh --inside
StandardOutput=journal+console
TimeoutStartSec=15min

[Install]
WantedBy=multi-user.target
UNIT
    ln -s ../vorn-system-test.service "$root/etc/systemd/system/multi-user.target.wants/"
    if chroot "$root" ldd /usr/local/bin/gatewayd | grep -q "not found"; then
        echo "gatewayd lacks libraries in the root" >&2
        exit 1
    fi
}

boot() {
    local root=$1 log=$2
    local nspawn=(systemd-nspawn --quiet --boot --directory="$root" --private-network
        --machine=vorn-system-test --console=pipe)
    local wrap=()
    # Without systemd on the host nspawn cannot register the machine nor make a scope, and
    # wants /run/systemd/nspawn writable: a mount namespace of its own gives it a tmpfs there.
    if [ ! -d /run/systemd/system ]; then
        nspawn+=(--register=no --keep-unit)
        wrap=(unshare --mount --propagation private sh -c
            'mkdir -p /run/systemd/nspawn && mount -t tmpfs tmpfs /run/systemd/nspawn && exec "$@"'
            sh)
    fi
    timeout 900 "${wrap[@]}" "${nspawn[@]}" </dev/null >"$log" 2>&1 || true
}

host() {
    cd "$(dirname "$0")/.."
    local started deb work
    started=$(date +%s)
    deb=$(realpath "${1:-$(echo build/package/vornclient_*.deb)}")
    [ -f "$deb" ] || { echo "no package: run scripts/package.sh first" >&2; exit 1; }
    for program in mmdebstrap systemd-nspawn; do
        command -v "$program" >/dev/null ||
            { echo "$program is missing (apt-get install mmdebstrap systemd-container)" >&2; exit 1; }
    done
    cmake --build build/package-release --target gatewayd >/dev/null
    work=$PWD/build/system-test
    rm -rf "$work"
    mkdir -p "$work"
    echo "== making a Debian 12 root"
    make_root "$work/root" "$deb"
    prepare_root "$work/root"
    echo "== booting it"
    boot "$work/root" "$work/console.log"
    cat "$work/root/root/system-test.log" 2>/dev/null || cat "$work/console.log"
    local result
    result=$(cat "$work/root/root/system-test.result" 2>/dev/null || echo "not run")
    echo "== system test $result in $(($(date +%s) - started)) s"
    [ "$result" = passed ] || { echo "console: $work/console.log" >&2; exit 1; }
    rm -rf "$work/root"
}

if [ "${1:-}" = --inside ]; then
    inside
else
    host "$@"
fi
