// The program's five global objects, constructed in this order before start-up and
// destroyed in reverse order at exit.
#include "COndrelApp.h"
#include "EngineLink.h"
#include "PreprocessorLink.h"
#include "SessionSettings.h"
#include "TaskMonitor.h"

SessionSettings sessionSettings;
TaskMonitor taskMonitor;
EngineLink engineLink;
PreprocessorLink preprocessorLink;
COndrelApp theApp;
