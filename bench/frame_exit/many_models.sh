#!/usr/bin/env bash
# The first drawn frame of scenes of many models beside goxel (README.md here):
#   many_models.sh STAGE_FOLDER FRAME_EXIT_SO [ROUNDS [OTHER_STAGE_FOLDER]]
# The scenes are written by grid_scene_file (built beside frame_exit.so):
# QD_GRIDS names them as kind-n-side words, by default "solid-3-96
# solid-4-128 noisy-4-128" (3 x 3 x 3 solid models of 96^3 cells, ...). In
# each round every scene is opened to its first frame by each program in
# turn: ours with no OpenMP variable set, ours with OMP_WAIT_POLICY=PASSIVE,
# goxel, and with a second program folder (another build, such as the one
# before a change) that program both ways.
set -euo pipefail
stage=$(cd "$1" && pwd)
preload=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
rounds=${3:-3}
other=${4:+$(cd "$4" && pwd)}
grids=${QD_GRIDS:-solid-3-96 solid-4-128 noisy-4-128}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/process_runs.sh"

for g in $grids; do
    IFS=- read -r kind n side <<< "$g"
    "$(dirname "$preload")/grid_scene_file" "$work/$g.vox" "$kind" "$n" "$side"
done
compare_windows "$stage/quadrell"

# The programs, each a name and its command line up to the scene.
programs=(ours passive goxel)
declare -A command=([ours]="$stage/quadrell" [passive]="OMP_WAIT_POLICY=PASSIVE $stage/quadrell" [goxel]=goxel)
if [ -n "$other" ]; then
    programs+=(other other_passive)
    command[other]="$other/quadrell"
    command[other_passive]="OMP_WAIT_POLICY=PASSIVE $other/quadrell"
fi
# Every program warmed once on every scene.
for g in $grids; do
    for p in "${programs[@]}"; do
        # shellcheck disable=SC2086 # the command's words
        untimed_run QD_EXIT_AT_SWAP=2 ${command[$p]} "$work/$g.vox"
    done
done

declare -A cpu peak
loads=()
for ((r = 0; r < rounds; r++)); do
    loads+=("$(load_now)")
    for g in $grids; do
        for p in "${programs[@]}"; do
            # shellcheck disable=SC2086
            read -r c m <<< "$(timed_run QD_EXIT_AT_SWAP=2 ${command[$p]} "$work/$g.vox")"
            cpu[$g,$p]+="$c"$'\n'
            peak[$g,$p]+="$m"$'\n'
        done
    done
done
loads+=("$(load_now)")

med() { printf '%s' "$1" | median; }
ratio() { printf '%.3f' "$(echo "$1 / $2" | bc -l)"; }
for g in $grids; do
    echo "== $g: CPU seconds (user + system) to the first frame, peak MB; medians of $rounds rounds"
    goxel_cpu=$(med "${cpu[$g,goxel]}")
    for p in "${programs[@]}"; do
        c=$(med "${cpu[$g,$p]}")
        line=$(printf '%-14s %8s s %8s MB' "$p" "$c" "$(med "${peak[$g,$p]}")")
        if [ "$p" != goxel ]; then
            line+="   x goxel $(ratio "$c" "$goxel_cpu")"
            case $p in
            ours) line+="   x passive $(ratio "$c" "$(med "${cpu[$g,passive]}")")" ;;
            other) line+="   x passive $(ratio "$c" "$(med "${cpu[$g,other_passive]}")")" ;;
            esac
        fi
        echo "$line"
        echo "               rounds: $(printf '%s' "${cpu[$g,$p]}" | tr '\n' ' ')"
    done
done
echo "load (one-minute average) at each round's start and at the end: ${loads[*]}"
