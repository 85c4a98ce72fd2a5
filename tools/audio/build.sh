#!/usr/bin/env bash
# Builds the synthesiser, renders every clip and installs them into assets/audio:
# music as OGG Vorbis (assets/audio/music/<name>.ogg), effects as WAV (assets/audio/sfx).
# Needs a C++20 compiler; installs vorbis-tools (oggenc) when missing and run as root.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if ! command -v oggenc >/dev/null 2>&1; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "build.sh: oggenc is missing; install the Debian package vorbis-tools" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq vorbis-tools >/dev/null
fi

"${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -o "$work/md_synth" "$here/synth.cpp"
# --check renders and verifies in one go; a failed check leaves the assets untouched.
"$work/md_synth" --check "$work/out"

mkdir -p "$root/assets/audio/music" "$root/assets/audio/sfx"
for wav in "$work/out/music/"*.wav; do
  name="$(basename "$wav" .wav)"
  samples="$(( ($(stat -c %s "$wav") - 44) / 2 ))"
  # The loop tags let the player wrap at the exact sample instead of at end of stream;
  # a fixed stream serial keeps rebuilt files byte-identical.
  oggenc --quiet --quality 3 --serial 7041 -c "LOOPSTART=0" -c "LOOPLENGTH=$samples" -c "TITLE=Meadow Dash - $name" \
    -o "$root/assets/audio/music/$name.ogg" "$wav"
done
cp "$work/out/sfx/"*.wav "$root/assets/audio/sfx/"
du -ch "$root/assets/audio/music/"*.ogg "$root/assets/audio/sfx/"*.wav
