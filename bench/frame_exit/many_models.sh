#!/usr/bin/env bash
# The first drawn frame of scenes of many models beside goxel (README.md here):
#   many_models.sh STAGE_FOLDER FRAME_EXIT_SO [ROUNDS [OTHER_STAGE_FOLDER...]]
# The scenes are written by grid_scene_file (built beside frame_exit.so):
# QD_GRIDS names them as kind-n-side words, by default "solid-3-96
# solid-4-128 noisy-4-128" (3 x 3 x 3 solid models of 96^3 cells, ...). In
# each round every scene is opened to its first frame by each program in
# turn: ours with no OpenMP variable set, ours with OMP_WAIT_POLICY=PASSIVE,
# goxel, and the program of every other folder given (other builds: the other
# compiler's, the one before a change) both ways, so that all share goxel's
# rounds.
set -euo pipefail
stage=$(cd "$1" && pwd)
preload=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
rounds=${3:-3}
stages=("$stage")
for s in "${@:4}"; do
    stages+=("$(cd "$s" && pwd)")
done
grids=${QD_GRIDS:-solid-3-96 solid-4-128 noisy-4-128}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/process_runs.sh"

for g in $grids; do
    IFS=- read -r kind n side <<< "$g"
    "$(dirname "$preload")/grid_scene_file" "$work/$g.vox" "$kind" "$n" "$side"
done
compare_windows "$stage/quadrell"

# The programs, each a name and its command line up to the scene: every
# program folder's (ours, other1, other2, ...) with no OpenMP variable set and
# with the passive policy (name_passive), and goxel.
programs=()
declare -A command=([goxel]=goxel)
for i in "${!stages[@]}"; do
    if [ "$i" -eq 0 ]; then
        name=ours
        programs+=(ours ours_passive goxel)
    else
        name=other$i
        programs+=("$name" "${name}_passive")
    fi
    command[$name]="${stages[$i]}/quadrell"
    command[${name}_passive]="OMP_WAIT_POLICY=PASSIVE ${stages[$i]}/quadrell"
    echo "$name: ${stages[$i]}"
done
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
            if [[ "$p" != *_passive ]]; then
                line+="   x passive $(ratio "$c" "$(med "${cpu[$g,${p}_passive]}")")"
            fi
        fi
        echo "$line"
        echo "               rounds: $(printf '%s' "${cpu[$g,$p]}" | tr '\n' ' ')"
    done
done
echo "load (one-minute average) at each round's start and at the end: ${loads[*]}"
