#pragma once

#include "executors/ExperimentExecutor.h"
#include "experiment/ExperimentTools.h"
#include "experiment/SlurmSettings.h"

#include <memory>

// The executor that an experiment's runOn names, for the window and the command line alike:
// this machine's, running at most jobs units at once, or the Slurm cluster's under the
// experiment's settings.
namespace ExecutorFactory {

// As many units at once as the machine has cores.
int defaultJobs();
std::unique_ptr<ExperimentExecutor> make(const SlurmSettings &where, const ExperimentTools &tools,
                                         int jobs = defaultJobs());

} // namespace ExecutorFactory
