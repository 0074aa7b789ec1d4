# shellcheck shell=bash disable=SC2154 # preload and work are the caller's
# Shared by the whole-process scripts (sourced, README.md here): a program run
# to a chosen frame with frame_exit preloaded, its CPU time and peak memory
# taken from outside, medians, and the sizes of the windows compared.
# The caller sets preload (frame_exit.so, an absolute path) and work (a
# scratch folder).

# The OpenMP variables a user may have set: the figures are of a start with
# none set unless a run names one.
qd_openmp_unset=(-u OMP_WAIT_POLICY -u KMP_BLOCKTIME -u GOMP_SPINCOUNT -u OMP_NUM_THREADS)

# One run whose figures are not kept (the page cache and the driver's shader
# cache warmed as for the timed runs), the environment given first.
untimed_run() {
    env "${qd_openmp_unset[@]}" LD_PRELOAD="$preload" "$@" > /dev/null 2> "$work/err.txt" || true
}

# One timed run, the environment given first: "<CPU seconds (user + system)>
# <peak resident MB>".
timed_run() {
    local out=$work/time.txt
    /usr/bin/time -f "%U %S %M" -o "$out" env "${qd_openmp_unset[@]}" LD_PRELOAD="$preload" "$@" \
        > /dev/null 2> /dev/null || true
    awk 'END {printf "%.3f %.1f\n", $1 + $2, $3 / 1024}' "$out"
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# The size of a program's window at its first frame (the frame held there,
# the window read from outside), "w x h".
#   window_size TITLE PROGRAM [ARGS...]
window_size() {
    local title=$1
    shift
    env LD_PRELOAD="$preload" QD_EXIT_AT_SWAP=2 QD_EXIT_HOLD=1 QD_EXIT_AFTER=3 "$@" > /dev/null 2>&1 &
    local pid=$! size='' tries=0
    # Read once the window shows (later on a loaded machine), and once more
    # a second after, by when the frame is held.
    while [ -z "$size" ] && [ $((tries++)) -lt 100 ]; do
        sleep 0.2
        size=$(xwininfo -root -tree | awk -v name="$title" '$0 ~ name && / [0-9]+x[0-9]+\+/ {
            for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, s, "+"); print s[1]; exit } }')
    done
    sleep 1
    xwininfo -root -tree | awk -v name="$title" -v seen="$size" '$0 ~ name && / [0-9]+x[0-9]+\+/ {
        for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, s, "+"); print s[1]; found = 1; exit } }
        END { if (!found) print seen }'
    wait "$pid" || true
}

# Prints the screen's size and both windows' sizes at their first frame, and
# warns when the windows differ: goxel's fills the screen, ours opens at
# 1200x600, so only on a 1200x600 screen do both draw the same pixels.
#   compare_windows OUR_PROGRAM [ARGS...]
compare_windows() {
    local screen ours goxel_size
    screen=$(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    ours=$(window_size Quadrell "$@")
    goxel_size=$(window_size Goxel goxel "${@:2}")
    echo "screen $screen: our window $ours, goxel's $goxel_size"
    [ "$ours" = "$goxel_size" ] || echo "warning: the windows differ in size; the figures compare unlike frames"
}

# The machine's load (the one-minute average) now.
load_now() { awk '{print $1}' /proc/loadavg; }
