#!/usr/bin/env bash
# A window run played as a person would, through xdotool under a virtual
# display (title -> first level -> first map by mouse clicks, then D held and
# A tapped), recorded with --record and replayed with --headless --replay:
# the replay must end on the same picture with the same stored values.
#   xvfb-run -a -s "-screen 0 1280x720x24" tests/game/window_replay.sh GAME SCRATCH_DIR
set -euo pipefail
GAME=$1
DIR=$2
rm -rf "$DIR"
mkdir -p "$DIR"
STEPS=780  # 13 s of game time: the clicks and keys below are done by then

"$GAME" --seed 3 --size 1280x720 --frames $STEPS --record "$DIR/run.input" --prefs "$DIR/window.db" \
  --screenshot "$DIR/window.png" >"$DIR/window.log" 2>&1 &
game=$!
trap 'kill $game 2>/dev/null || true' EXIT
win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Meadow Dash$' | head -1)
[ -n "$win" ] || { echo "the game's window did not appear:"; cat "$DIR/window.log"; exit 1; }
# Window pixels of a 1280x720 window showing the 1920x1080 design.
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
sleep 1.5
click 640 470  # Play
sleep 2.0      # the background moves down before the levels show
click 345 380  # level 1
sleep 1.5
click 307 265  # map 1
sleep 3.0      # the countdown
xdotool keydown d
for _ in 1 2 3; do
  sleep 0.9
  xdotool key a
done
sleep 0.5
xdotool keyup d
wait $game || { echo "the window run failed:"; cat "$DIR/window.log"; exit 1; }
trap - EXIT

grep -qx window "$DIR/run.input" || { echo "the recording does not say it was played in a window"; exit 1; }
"$GAME" --headless --replay "$DIR/run.input" --prefs "$DIR/replay.db" --screenshot "$DIR/replay.png" \
  >"$DIR/replay.log" 2>&1 || { echo "the replay failed:"; cat "$DIR/replay.log"; exit 1; }

python3 - "$DIR" <<'PY'
import sqlite3, sys
d = sys.argv[1]
def store(name):
    with sqlite3.connect(f"{d}/{name}") as c:
        return dict(c.execute("SELECT * FROM prefs"))
w, r = store("window.db"), store("replay.db")
print("window store:", w)
print("replay store:", r)
if w.get("carrot", 0) <= 0:
    sys.exit("the window run took no carrot: the clicks or keys did not reach the map")
if w != r:
    sys.exit("the replay's store differs from the window run's")
PY
cmp "$DIR/window.png" "$DIR/replay.png" || { echo "the replay ends on another picture"; exit 1; }
echo "1 passed, 0 failed"
