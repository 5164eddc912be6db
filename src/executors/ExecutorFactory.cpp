#include "executors/ExecutorFactory.h"

#include "executors/LocalExecutor.h"
#include "slurm/SlurmExecutor.h"

namespace ExecutorFactory {

int defaultJobs()
{
    return LocalExecutor::defaultJobs();
}

std::unique_ptr<ExperimentExecutor> make(const SlurmSettings &where, const ExperimentTools &tools,
                                         int jobs)
{
    if (where.runOnCluster)
        return std::make_unique<SlurmExecutor>(tools, where);
    return std::make_unique<LocalExecutor>(tools, jobs);
}

} // namespace ExecutorFactory
