#!/usr/bin/env bash
# Builds the Debian packages from a configured build tree and checks them: the files a player and
# an operator expect are in them, lintian finds no errors, dependencies come from the linked
# libraries, the relay's unit passes systemd-analyze verify, and the unpacked programs run (the
# game finds its installed content, the relay reads its installed config file).
#   scripts/check_packages.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: check_packages.sh BUILD_DIR}" && pwd)
for tool in cpack dpkg-deb lintian systemd-analyze; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh" >&2; exit 1; }
done
work=$(mktemp -d)
relay_pid=""
trap '[ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
game=$(ls "$work"/out/bramblecrest_*.deb)
relay=$(ls "$work"/out/bramblecrest-relay_*.deb)

contains() { # DEB PATH...
  local deb=$1 listing
  shift
  listing=$(dpkg-deb --contents "$deb" | awk '{print $6}')
  for path in "$@"; do
    grep -qx "\./${path#/}" <<<"$listing" || fail "$(basename "$deb") lacks $path"
  done
}
contains "$game" /usr/games/bramblecrest /usr/share/bramblecrest/materials.json \
  /usr/share/bramblecrest/items.json /usr/share/bramblecrest/sounds/footstep.wav \
  /usr/share/bramblecrest/banners/01-golden-fruit.png \
  /usr/share/applications/bramblecrest.desktop /usr/share/man/man6/bramblecrest.6.gz \
  /usr/share/doc/bramblecrest/copyright
for size in 16 22 24 32 48 64 128 256; do
  contains "$game" "/usr/share/icons/hicolor/${size}x${size}/apps/bramblecrest.png"
done
contains "$relay" /usr/bin/bramblecrest-relay /lib/systemd/system/bramblecrest-relay.service \
  /etc/bramblecrest/relay.conf /usr/share/man/man1/bramblecrest-relay.1.gz \
  /usr/share/doc/bramblecrest-relay/copyright
dpkg-deb --ctrl-tarfile "$relay" | tar -xO ./conffiles | grep -qx /etc/bramblecrest/relay.conf ||
  fail "relay.conf is not a conffile"
# Dependencies found from the libraries the programs link, not written by hand.
dpkg-deb -f "$game" Depends | grep -q 'libsdl2-2.0-0' || fail "game: no shlibs dependency on SDL2"
dpkg-deb -f "$relay" Depends | grep -q 'libenet7' || fail "relay: no shlibs dependency on ENet"

lintian --tag-display-limit 0 "$game" "$relay" 2>&1 | grep -v 'root privileges' | tee "$work/lintian.txt" || true
if grep -q '^E:' "$work/lintian.txt"; then fail "lintian reports errors"; fi

mkdir -p "$work/root"
dpkg-deb -x "$game" "$work/root"
dpkg-deb -x "$relay" "$work/root"
systemd-analyze verify --man=no --recursive-errors=no --root="$work/root" bramblecrest-relay.service ||
  fail "systemd-analyze verify"

"$work/root/usr/games/bramblecrest" --headless --frames 2 --data-dir "$work/data" --log "$work/game.log" \
  >/dev/null 2>&1 || fail "the unpacked game does not run"
grep -q "content: $work/root/usr/share/bramblecrest" "$work/game.log" || fail "the game did not find its installed content"

# The packaged config file as the service uses it; only the port is moved out of the way.
"$work/root/usr/bin/bramblecrest-relay" --config "$work/root/etc/bramblecrest/relay.conf" --port 0 \
  >"$work/relay.out" 2>/dev/null &
relay_pid=$!
for _ in $(seq 100); do
  grep -q "RELAY LISTENING ON PORT" "$work/relay.out" && break
  sleep 0.1
done
grep -q "RELAY LISTENING ON PORT" "$work/relay.out" || fail "the relay does not start from its config file"
echo "packages OK: $(basename "$game") $(basename "$relay")"
