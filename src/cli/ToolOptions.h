#pragma once

#include "experiment/ExperimentTools.h"

class QCommandLineOption;
class QCommandLineParser;

// The tools named by the --kova and --peltrix options, else those of ondrel.cfg in the current
// folder, as Ondrel itself started there finds them. The file is only read, never created.
ExperimentTools toolsFrom(const QCommandLineParser &parser, const QCommandLineOption &kova,
                          const QCommandLineOption &peltrix);
