#!/bin/bash
# CPU of the windowed client under a virtual display (Xvfb): idle in a lobby, and while its
# built-in player plays a game. Reads utime + stime from /proc over a measured span.
# Usage: bench/idle/idle_cpu.sh [BUILD_DIR] [SECONDS]   (default build, 20 s)
set -u
BUILD=${1:-build}
SPAN=${2:-20}
SERVER=$BUILD/server/varnelo-server
CLIENT=$BUILD/app/varnelo
for b in "$SERVER" "$CLIENT" /usr/bin/Xvfb; do
  [ -x "$b" ] || { echo "idle_cpu: $b is missing" >&2; exit 1; }
done
WORK=$(mktemp -d /tmp/varnelo-idle.XXXXXX)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  if [ -n "${IDLE_KEEP:-}" ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

# A display of its own.
for n in $(seq 90 120); do [ -e /tmp/.X11-unix/X$n ] || { DISPLAY_NUM=$n; break; }; done
Xvfb :$DISPLAY_NUM -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
sleep 1

start_server() {  # NAME SETTINGS_JSON -> sets PORT, SETTINGS, DATA
  SETTINGS="$WORK/$1.settings.json"
  DATA="$WORK/$1.server"
  echo "$2" > "$SETTINGS"
  "$SERVER" --port 0 --data "$DATA" --config "$SETTINGS" > "$WORK/$1.server.log" 2>&1 &
  PIDS+=($!)
  PORT=
  for _ in $(seq 100); do
    PORT=$(grep -oE 'listening on https?://[^:]+:[0-9]+' "$WORK/$1.server.log" | head -1 | grep -oE '[0-9]+$')
    [ -n "$PORT" ] && break
    sleep 0.1
  done
  [ -n "$PORT" ] || { echo "idle_cpu: the server did not start" >&2; cat "$WORK/$1.server.log" >&2; exit 1; }
}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
measure() {  # PID SECONDS -> percent of one core
  local a b
  a=$(ticks "$1"); sleep "$2"; b=$(ticks "$1")
  awk -v d=$((b - a)) -v s="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", 100 * d / hz / s }'
}
client() {  # NAME EXTRA_ARGS...
  local name=$1; shift
  "$SERVER" session --name "$name" --port "$PORT" --data "$DATA" --config "$SETTINGS" > "$WORK/$name.json"
  ${CLIENT_WRAP:-} env DISPLAY=:$DISPLAY_NUM SDL_AUDIODRIVER=dummy "$CLIENT" --session "$WORK/$name.json" --data "$WORK/$name" "$@" \
    > "$WORK/$name.log" 2>&1 &
  echo $!
}

# Idle: a lobby that stays open (its countdown ticks once a second) long after the measurement.
start_server lobby "{\"profile\": \"fast\", \"timings\": {\"lobbyCountdownMs\": $(( (SPAN * 2 + 60) * 1000 )), \"lobbyGapMs\": 8000}}"
IDLE=$(client idle --bot idle)
PIDS+=($IDLE)
sleep 8  # into the lobby
grep -q "waiting in lobby" "$WORK/idle.log" || echo "idle_cpu: the client is not waiting in a lobby" >&2
echo "idle in a lobby: $(measure "$IDLE" "$SPAN")% of a core over ${SPAN} s"
kill "$IDLE"

# Playing: a game of many cards that starts soon; measured from its first card.
start_server game '{"profile": "fast", "timings": {"lobbyCountdownMs": 12000, "lobbyGapMs": 8000, "firstQuestionDelayMs": 3000, "questionsPerGame": 40, "lives": 40}}'
PLAY=$(client play --bot random --verbose)
PIDS+=($PLAY)
for _ in $(seq 400); do grep -q "late_ms=" "$WORK/play.log" && break; sleep 0.1; done
grep -q "late_ms=" "$WORK/play.log" || { echo "idle_cpu: no card was shown" >&2; exit 1; }
PLAY_SPAN=$SPAN
echo "playing: $(measure "$PLAY" "$PLAY_SPAN")% of a core over ${PLAY_SPAN} s"
