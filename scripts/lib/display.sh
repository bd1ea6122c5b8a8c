# A private X display (Xvfb) for Windows programs under Wine; sourced by the scripts.
#   orv_private_display [PREFIX...]   starts Xvfb on the first free display number from 60
#       on and exports DISPLAY. Its screen (2560 x 1600) holds the windows at 200 % too: a
#       window larger than the screen is made smaller by the system. At exit the display is stopped, and with it the wineserver
#       of each Wine prefix named (its programs drew on that display).
#   orv_display [PREFIX...]   the display in $DISPLAY when set, else orv_private_display.
#   orv_at_exit COMMAND   runs COMMAND at exit, before what was registered earlier (the
#       scripts' own clean-up goes through it, beside the display's).
orv_exit_commands=()

orv_run_exit_commands() {
    local i
    for ((i = ${#orv_exit_commands[@]} - 1; i >= 0; i--)); do
        eval "${orv_exit_commands[i]}" || true
    done
}

orv_at_exit() {
    orv_exit_commands+=("$1")
    trap orv_run_exit_commands EXIT
}

orv_private_display() {
    local n pid prefix
    for n in $(seq 60 149); do
        [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ] || continue
        Xvfb ":$n" -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
        pid=$!
        # Ready when its socket appears; gone when another script took the number first.
        for _ in $(seq 1 100); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$pid" 2>/dev/null; then
            # Wine's first window fails on a server that has only just opened its socket.
            sleep 1
            orv_at_exit "kill $pid 2>/dev/null"
            for prefix in "$@"; do
                orv_at_exit "WINEPREFIX='$prefix' wineserver -k 2>/dev/null"
            done
            export DISPLAY=":$n"
            return 0
        fi
        kill "$pid" 2>/dev/null || true
    done
    echo "no X display could be started (Xvfb)" >&2
    return 1
}

orv_display() {
    [ -n "${DISPLAY:-}" ] || orv_private_display "$@"
}
