# The folders of the program folder that hold what the user makes: vox/ (the
# default save folder), export/ and cache/ (the automatic backups). ./run
# stages the program folder inside the build tree; these three are kept
# outside it, in the user's data folder, so that deleting build/ loses none
# of them. Sourced by ./run; the functions use nothing but their arguments
# and XDG_DATA_HOME and HOME.

QD_USER_FOLDERS="vox export cache"

# The user's data folder of the program: $XDG_DATA_HOME/quadrell, or
# ~/.local/share/quadrell when XDG_DATA_HOME is unset or not an absolute path.
qd_user_data_folder() {
    local base="${XDG_DATA_HOME:-}"
    case "$base" in
    /*) ;;
    *) base="${HOME:?HOME is not set}/.local/share" ;;
    esac
    printf '%s/quadrell\n' "${base%/}"
}

# qd_move_user_files <staged folder> <seed folder> <kept folder>: empties a
# staged folder into the kept one. Entries that the seed folder (app/) gave
# unchanged are dropped, as are files the kept folder holds with the same
# bytes; every other entry moves over unless the kept folder has one of that
# name. False, saying which, when an entry was left behind.
qd_move_user_files() {
    local staged=$1 seed=$2 kept=$3 entry name left=0
    while IFS= read -r -d '' entry; do
        name=${entry##*/}
        if [ -f "$entry" ] && [ ! -L "$entry" ] && [ -f "$seed/$name" ] && cmp -s "$entry" "$seed/$name"; then
            rm -f -- "$entry"
        elif [ ! -e "$kept/$name" ] && [ ! -L "$kept/$name" ]; then
            mv -n -- "$entry" "$kept/$name"
            if [ -e "$entry" ] || [ -L "$entry" ]; then
                echo "quadrell: could not move $entry to $kept/" >&2
                left=1
            fi
        elif [ -f "$entry" ] && [ -f "$kept/$name" ] && cmp -s "$entry" "$kept/$name"; then
            rm -f -- "$entry"
        else
            echo "quadrell: $entry differs from $kept/$name" >&2
            left=1
        fi
    done < <(find "$staged" -mindepth 1 -maxdepth 1 -print0)
    return $left
}

# qd_link_user_folders <stage> <seed>: each of vox/, export/ and cache/ of the
# staged program folder becomes a symbolic link to the folder of that name in
# the user's data folder. A kept folder that does not exist yet is made and
# filled with the seed folder's (app/'s) files. What a staged folder held
# besides app/'s files (work saved there before the folders were kept
# outside) is moved over first; when something could not be moved, that
# folder stays as it is, unlinked, and is named on standard error.
qd_link_user_folders() {
    local stage=$1 seed=$2 data folder kept staged
    data=$(qd_user_data_folder) || return 1
    for folder in $QD_USER_FOLDERS; do
        kept="$data/$folder"
        staged="$stage/$folder"
        if [ ! -d "$kept" ]; then
            mkdir -p -- "$kept" || return 1
            if [ -d "$seed/$folder" ]; then
                cp -R -n -- "$seed/$folder/." "$kept/" || return 1
            fi
        fi
        if [ -L "$staged" ]; then
            [ "$(readlink -- "$staged")" = "$kept" ] && continue
            # A link into another data folder (XDG_DATA_HOME changed): what
            # is there stays there.
            echo "quadrell: $staged now links to $kept (it linked to $(readlink -- "$staged"))" >&2
            rm -f -- "$staged"
        elif [ -d "$staged" ]; then
            if ! qd_move_user_files "$staged" "$seed/$folder" "$kept"; then
                echo "quadrell: $staged is left in the build folder; move what it holds to $kept yourself" >&2
                continue
            fi
            rmdir -- "$staged" || continue
        elif [ -e "$staged" ]; then
            echo "quadrell: $staged is not a folder; it is left as it is" >&2
            continue
        fi
        ln -s -- "$kept" "$staged" || return 1
    done
}
