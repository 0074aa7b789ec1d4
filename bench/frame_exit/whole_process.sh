#!/usr/bin/env bash
# The whole-process figures of the start-up beside goxel (README.md here):
#   whole_process.sh STAGE_FOLDER FRAME_EXIT_SO [ROUNDS [OTHER_STAGE_FOLDER]]
# With a second program folder (another build, such as the one before a
# change) its figures are taken in the same rounds, in turn with the others.
# QD_SCENE names a scene file to open in place of the 1,000,000-voxel model
# the script writes (a scene of many models, one a user has).
# Beside them, in the same rounds, the start of bare_gl_start (built next to
# frame_exit.so): what any GL program pays to its first drawn frame here.
set -euo pipefail
stage=$(cd "$1" && pwd)
preload=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
rounds=${3:-5}
other=${4:+$(cd "$4" && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The scene: one 100^3 model, every voxel a colour from 1 to 255 at random,
# unless one is named.
scene=$work/rand100.vox
scene_name="1M scene"
if [ -n "${QD_SCENE:-}" ]; then
    scene=$(cd "$(dirname "$QD_SCENE")" && pwd)/$(basename "$QD_SCENE")
    scene_name=$(basename "$scene")
else
    python3 - "$scene" <<'PY'
import random, struct, sys
random.seed(1)
n = 100
cells = bytearray()
for z in range(n):
    for y in range(n):
        for x in range(n):
            cells += bytes((x, y, z, random.randint(1, 255)))
def chunk(cid, content, children=b""):
    return cid + struct.pack("<ii", len(content), len(children)) + content + children
body = chunk(b"SIZE", struct.pack("<iii", n, n, n)) + chunk(b"XYZI", struct.pack("<i", n ** 3) + bytes(cells))
open(sys.argv[1], "wb").write(b"VOX " + struct.pack("<i", 150) + chunk(b"MAIN", b"", body))
PY
fi

. "$(dirname "$0")/process_runs.sh"
# CPU seconds (user + system) of one run after an untimed one, the
# environment given first.
cpu() {
    untimed_run "$@"
    timed_run "$@" | awk '{print $1}'
}
bare=$(dirname "$preload")/bare_gl_start
[ -x "$bare" ] || { echo "whole_process.sh: no $bare (it is built with the benchmarks, next to frame_exit.so)" >&2; exit 1; }
compare_windows "$stage/quadrell" "$scene"

declare -A runs
programs=(ours)
[ -n "$other" ] && programs+=(other)
loads=()
for ((r = 0; r < rounds; r++)); do
    loads+=("$(load_now)")
    runs[bare]+="$(cpu QD_EXIT_AT_SWAP=2 "$bare")"$'\n'
    for p in "${programs[@]}"; do
        folder=$stage
        [ "$p" = other ] && folder=$other
        runs[launch_$p]+="$(cpu QD_EXIT_AT_SWAP=2 "$folder/quadrell")"$'\n'
        runs[launch_goxel]+="$(cpu QD_EXIT_AT_SWAP=2 goxel)"$'\n'
        runs[scene_$p]+="$(cpu QD_EXIT_AT_SWAP=2 "$folder/quadrell" "$scene")"$'\n'
        runs[scene_goxel]+="$(cpu QD_EXIT_AT_SWAP=2 goxel "$scene")"$'\n'
        runs[idle_$p]+="$(cpu QD_EXIT_AT_SWAP=2 QD_EXIT_AFTER=3 "$folder/quadrell" "$scene")"$'\n'
    done
done
m() { printf '%s' "${runs[$1]}" | median; }
for p in "${programs[@]}"; do
    echo "== $p ($([ "$p" = ours ] && echo "$stage" || echo "$other"))"
    printf 'launch, no file:        %s s, goxel %s s, ratio %.2f\n' "$(m launch_$p)" "$(m launch_goxel)" \
        "$(echo "$(m launch_$p) / $(m launch_goxel)" | bc -l)"
    printf '%s, first frame:  %s s, goxel %s s, ratio %.2f\n' "$scene_name" "$(m scene_$p)" "$(m scene_goxel)" \
        "$(echo "$(m scene_$p) / $(m scene_goxel)" | bc -l)"
    printf '%s, idle 3 s:     %s s, %.2f times its first frame\n' "$scene_name" "$(m idle_$p)" \
        "$(echo "$(m idle_$p) / $(m scene_$p)" | bc -l)"
done
printf 'bare GL program, first frame: %s s, %.2f of goxel launch, %.2f of goxel with %s\n' "$(m bare)" \
    "$(echo "$(m bare) / $(m launch_goxel)" | bc -l)" "$(echo "$(m bare) / $(m scene_goxel)" | bc -l)" "$scene_name"
echo "load (one-minute average) at each round: ${loads[*]}"
