# What the tool benchmark scripts share; sourced, not run.

# The arff2dat options of examples/README.md for one of Weka's example sets; the sets it does
# not name are converted like its other noisy real data (credit-g's line).
recipe() {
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

# The eleven of Weka's example sets the benchmarks compare on.
wekaSets="weather.nominal weather.numeric contact-lenses iris vote breast-cancer soybean labor
    credit-g diabetes segment-challenge"

# Starts a listener on 127.0.0.1 that accepts the tools' connections and drops their text;
# writes its port to the file $1 and its process id to $sinkpid.
startSink() {
    python3 - "$1" <<'PY' &
import os, socket, sys, threading
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
# Written whole before it is seen: the caller reads the file as soon as it is not empty.
open(sys.argv[1] + ".new", "w").write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".new", sys.argv[1])
def drain(c):
    while c.recv(65536):
        pass
    c.close()
while True:
    c, _ = s.accept()
    threading.Thread(target=drain, args=(c,), daemon=True).start()
PY
    sinkpid=$!
    while [ ! -s "$1" ]; do sleep 0.1; done
}
