#!/usr/bin/env bash
# Usage: install_test.sh CMAKE BUILD_DIR
# `cmake --install` into a scratch prefix, then the installed server and the installed client
# (headless, the bot playing, screenshots on) for one whole game, run from a folder of their own
# with no setting that points at the tree. The client signs itself in (no session record given).
# Checks: every installed file is there, the client took its resources from the prefix, the game
# ended, and no text on the screenshots is a raw translation key.
set -uo pipefail
cmake=$1 build=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/varnelo-install.XXXXXX")
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$scratch"/server.log "$scratch"/client.log; do [[ -f $f ]] && { echo "== $f" >&2; tail -n 60 "$f" >&2; }; done
  exit 1
}

prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log" >&2; fail "cmake --install"; }
for f in bin/varnelo bin/varnelo-server share/varnelo/localization/fallback_en.json share/varnelo/ui/style.json \
  share/applications/varnelo.desktop share/icons/hicolor/scalable/apps/varnelo.svg \
  share/icons/hicolor/256x256/apps/varnelo.png share/metainfo/varnelo.metainfo.xml \
  lib/systemd/system/varnelo-server.service share/man/man6/varnelo.6.gz; do
  [[ -s $prefix/$f ]] || fail "not installed: $f"
done
grep -q "^ExecStart=$prefix/bin/varnelo-server " "$prefix/lib/systemd/system/varnelo-server.service" ||
  fail "the unit does not start the installed server"
"$prefix/bin/varnelo" --version | grep -qE '^varnelo [0-9]+\.[0-9]+\.[0-9]+ \(commit [0-9a-z]+\)$' || fail "varnelo --version"
"$prefix/bin/varnelo-server" --version | grep -qE '^varnelo-server [0-9.]+ \(commit ' || fail "varnelo-server --version"
"$prefix/bin/varnelo" --help | grep -q -- "--safe-area T,B" || fail "varnelo --help lists --safe-area"
why=$("$prefix/bin/varnelo" --safe-area 110 2>&1 >/dev/null)
status=$?
[[ $status -eq 2 && $why == *"--safe-area takes TOP,BOTTOM"* ]] || fail "a malformed --safe-area: status $status, \"$why\""

# Nothing of the development environment: no assets setting, a home and a working folder of
# their own, the XDG folders inside it.
run=$scratch/elsewhere
mkdir -p "$run/home"
clean_env=(env -u VARNELO_ASSETS_DIR -u VARNELO_SOURCE_DIR -u VARNELO_BUILD_DIR -u VARNELO_DATA_DIR
  -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME -u XDG_CONFIG_HOME HOME="$run/home"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
cd "$run" || fail "no working folder"

mkfifo "$scratch/server-out"
"${clean_env[@]}" "$prefix/bin/varnelo-server" --port 0 --profile fast --lobby-seconds 4 \
  >"$scratch/server-out" 2>"$scratch/server.log" &
server_pid=$!
exec 3<"$scratch/server-out"
read -r -t 30 first <&3 || fail "the installed server did not start"
cat <&3 >>"$scratch/server.log" &
port=$(sed -nE 's#^listening on http://[^:]+:([0-9]+).*#\1#p' <<<"$first")
[[ -n $port ]] || fail "unexpected first line from the server: $first"

shots=$run/shots
"${clean_env[@]}" timeout 150 "$prefix/bin/varnelo" --headless --bot random --verbose \
  --server "http://127.0.0.1:$port" --screenshot "$shots" </dev/null >"$scratch/client.log" 2>&1
status=$?
[[ $status -eq 0 ]] || fail "the installed client ended with status $status"

grep -qF "varnelo: resources from $prefix/share/varnelo" "$scratch/client.log" ||
  fail "the client did not take its resources from the prefix: $(grep -m1 'resources from' "$scratch/client.log")"
grep -q "no assets folder found" "$scratch/client.log" && fail "a resource was not found"
grep -q "^bot: game over " "$scratch/client.log" || fail "no whole game"
# Its data and its console in the XDG folders: the record it signed in with kept for next time.
grep -rqs "desktop.sessionRecord" "$run/home/.local/share/varnelo" || fail "no session record kept in the XDG data folder"
[[ -s $run/home/.local/state/varnelo/console.txt ]] || fail "no console in the XDG state folder"

# The scenes the bot went through, each with its picture and its texts.
for scene in Lobby BattleRoyalGamePlay; do
  [[ -s $shots/$scene.png ]] || fail "no screenshot of $scene (there are: $(ls "$shots"))"
  [[ -s $shots/$scene.texts.txt ]] || fail "no texts of $scene"
done
# A raw key is one of the table's keys shown as it is (a key whose text is itself is no sign),
# or any other name in the keys' camelCase shape.
sed -nE 's/^ *"([^"]+)": *"(.*)",?$/\1\t\2/p' "$prefix/share/varnelo/localization/fallback_en.json" |
  awk -F'\t' '$1 != $2 { print $1 }' >"$scratch/keys"
[[ $(wc -l <"$scratch/keys") -gt 50 ]] || fail "the keys of the installed table could not be read"
raw=$(cat "$shots"/*.texts.txt | grep -Fxf "$scratch/keys")
camel=$(cat "$shots"/*.texts.txt | grep -E '^[a-z]+([A-Z][a-z0-9]*)+$')
[[ -z $raw$camel ]] || fail "raw keys on the screenshots: $raw $camel"
echo "installed, played one game from $prefix; $(cat "$shots"/*.texts.txt | wc -l) texts on $(ls "$shots"/*.png | wc -l) screenshots"
