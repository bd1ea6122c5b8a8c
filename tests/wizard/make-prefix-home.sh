#!/usr/bin/env bash
# Makes the private home folder of the Wine prefix tests (run as a fixture step of each
# test run): $1 is the home folder, $2 the stand-in terminal. The prefixes' user folders
# bear the Unix user's name, as Wine names them.
#   ~/.mt5                                a prefix made by wineboot (once per build tree),
#                                         with MT5 in Program Files and its data folder
#   ~/.local/share/bottles/bottles/Trading a prefix laid out by hand as Bottles keeps one,
#                                         with MT4 in Program Files (x86) and its data folder
#   ~/.wine-broken                        a prefix whose drive_c cannot be read (a link to
#                                         nowhere), with a terminal behind it
#   ~/.wine                               a link to the tests' own prefix: not searched twice
#   ~/Desktop/MetaTrader 4, ~/MetaTrader 4 terminals outside every prefix, reached only
#                                         through links out of ~/.mt5 (its users' Desktop, a
#                                         drive D:): never listed
# The terminals and data folders are made anew on every run; the wineboot prefix is kept.
set -euo pipefail
home="$1" terminal="$2" user="$(id -un)"
own="${WINEPREFIX:?the tests own prefix}"
mkdir -p "$home"
home="$(cd "$home" && pwd)"
log="$home/../prefix-home.log"
: >"$log"

mt5="$home/.mt5"
if [ ! -f "$mt5/system.reg" ]; then
    rm -rf "$mt5"
    mkdir -p "$home/Desktop"
    # Wine takes the home folder (and the users' Desktop link) from HOME.
    HOME="$home" WINEPREFIX="$mt5" WINEDEBUG=-all wineboot -i >>"$log" 2>&1 </dev/null
    HOME="$home" WINEPREFIX="$mt5" WINEDEBUG=-all wineserver -w >>"$log" 2>&1 </dev/null || true
fi
[ -f "$mt5/system.reg" ] || { echo "wineboot made no prefix in $mt5" >&2; exit 1; }

# A terminal folder with the stand-in program and the platform's folder; a data folder
# whose origin.txt names it as the prefix itself sees it.
terminal_folder() { # folder program subfolder
    rm -rf "$1"
    mkdir -p "$1/$3"
    cp "$terminal" "$1/$2"
}
data_folder() { # prefix id origin subfolder
    local root="$1/drive_c/users/$user/AppData/Roaming/MetaQuotes/Terminal"
    rm -rf "$root"
    mkdir -p "$root/$2/$4"
    printf '%s\r\n' "$3" >"$root/$2/origin.txt"
}

terminal_folder "$mt5/drive_c/Program Files/MetaTrader 5" terminal64.exe MQL5
data_folder "$mt5" D0E8209F77C8CF37AD8BF550E51FF075 'C:\Program Files\MetaTrader 5' MQL5
# Outside the prefix, behind links out of it: the users' Desktop (wineboot links it to
# ~/Desktop) and a drive D: to the home folder, named by a second data folder.
terminal_folder "$home/Desktop/MetaTrader 4" terminal.exe MQL4
terminal_folder "$home/MetaTrader 4" terminal.exe MQL4
ln -sfn "$home" "$mt5/dosdevices/d:"
outside="$mt5/drive_c/users/$user/AppData/Roaming/MetaQuotes/Terminal/0UTS1DE"
mkdir -p "$outside/MQL4"
printf '%s\r\n' 'D:\MetaTrader 4' >"$outside/origin.txt"

# Bottles keeps each bottle as a plain prefix below its "bottles" folder.
bottle="$home/.local/share/bottles/bottles/Trading"
mkdir -p "$bottle/drive_c/Program Files" "$bottle/drive_c/users/$user" "$bottle/dosdevices"
printf 'WINE REGISTRY Version 2\n' >"$bottle/system.reg"
ln -sfn ../drive_c "$bottle/dosdevices/c:"
ln -sfn / "$bottle/dosdevices/z:"
terminal_folder "$bottle/drive_c/Program Files (x86)/MetaTrader 4" terminal.exe MQL4
data_folder "$bottle" 9A7C1E3B5D4F60218B3A2C1D0E9F8A7B 'C:\Program Files (x86)\MetaTrader 4' MQL4

# A prefix whose drive_c cannot be read, with a terminal where drive_c was.
broken="$home/.wine-broken"
rm -rf "$broken"
mkdir -p "$broken/drive_c.old/Program Files/MetaTrader 4/MQL4"
cp "$terminal" "$broken/drive_c.old/Program Files/MetaTrader 4/terminal.exe"
printf 'WINE REGISTRY Version 2\n' >"$broken/system.reg"
ln -sfn "$broken/no-such-folder" "$broken/drive_c"

# The tests' own prefix under another name.
ln -sfn "$own" "$home/.wine"
echo "prefix home ready: $home"
