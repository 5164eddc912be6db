# What weka_folds.sh and generated_rules.sh share, sourced by both: KOVA and arff2dat of a
# build, the arff2dat options of examples/README.md, and a listener for the tools' text.
# shellcheck shell=bash

# Sets kova (unless it is set) and a2d to the programs of the build folder $1, building them
# when they are missing.
useBuiltTools() {
    kova=${kova:-$1/tools/kova/kova.exe}
    a2d=$1/tools/arff2dat/arff2dat
    [ -x "$kova" ] && [ -x "$a2d" ] || cmake --build "$1" --target kova arff2dat
}

# The arff2dat options of examples/README.md for Weka's data set $1; the sets it does not name
# are converted like its other noisy real data (credit-g's line).
arffOptions() {
    lef="--best-lef poscov,max,0.0 --best-lef numlet,min,0.0 --ps-lef perneg,min,0.0 --ps-lef poscov,max,0.0"
    noisy="--consistent 0 --verbosity off,off,on,off,off"
    ps_perneg="--ps-lef perneg,min,0.0 --ps-lef poscov,max,0.0"
    ps_poscov="--ps-lef poscov,max,0.5 --ps-lef perneg,min,0.0"
    vote="--max-ps 20 --best-lef perneg,min,0.05 --best-lef poscov,max,0.0 --best-lef numlet,min,0.0 $ps_poscov"
    case $1 in
    weather.nominal | weather.numeric) echo "$lef --verbosity off,off,on,off,off" ;;
    contact-lenses) echo "$vote --consistent 0 --verbosity off,off,on,off,off" ;;
    iris) echo "--max-ps 20 --best-lef perneg,min,0.1 --best-lef poscov,max,0.0 --best-lef numlet,min,0.0 $ps_poscov $noisy" ;;
    breast-cancer) echo "--max-ps 20 --best-lef perneg,min,0.1 --best-lef poscov,max,0.0 --best-lef numlet,min,0.0 $ps_perneg $noisy" ;;
    soybean) echo "--best-lef perneg,min,0.02 --best-lef poscov,max,0.0 --best-lef numlet,min,0.0 $ps_poscov $noisy" ;;
    *) echo "$vote $noisy" ;;
    esac
}

# Starts a listener on a free loopback port that accepts the tools' connections and drops
# their text; sets sink to its port and sinkpid to its process. The port is written to the
# file $1 on the way.
startSink() {
    python3 - "$1" <<'PY' &
import socket, sys, threading
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
def drain(c):
    while c.recv(65536):
        pass
    c.close()
while True:
    c, _ = s.accept()
    threading.Thread(target=drain, args=(c,), daemon=True).start()
PY
    # shellcheck disable=SC2034 # read by the scripts that source this file
    sinkpid=$!
    while [ ! -s "$1" ]; do sleep 0.1; done
    # shellcheck disable=SC2034
    sink=$(cat "$1")
}
