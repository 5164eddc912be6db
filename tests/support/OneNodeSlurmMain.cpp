// one_node_slurm: brings up the tests' one-node Slurm cluster on this machine and keeps it up
// until it is stopped (Ctrl+C or SIGTERM), for trying the cluster executor by hand:
//   build/default/tests/support/one_node_slurm &   then   export SLURM_CONF=<the path it prints>

#include "support/OneNodeSlurm.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopped = 0;

void onStop(int)
{
    stopped = 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    OneNodeSlurm cluster;
    if (!cluster.isUp()) {
        std::fprintf(stderr, "one_node_slurm: %s\n", qPrintable(cluster.failure()));
        return 1;
    }
    std::printf("SLURM_CONF=%s\npartition %s on node %s; Ctrl+C stops it\n",
                qPrintable(cluster.configPath()), qPrintable(cluster.partition()),
                qPrintable(cluster.nodeName()));
    std::fflush(stdout);
    while (!stopped)
        ::pause();
    return 0;
}
