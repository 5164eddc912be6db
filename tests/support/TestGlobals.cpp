// The program's global objects, for test programs that do not link the application.
#include "EngineLink.h"
#include "PreprocessorLink.h"
#include "SessionSettings.h"
#include "TaskMonitor.h"

SessionSettings sessionSettings;
TaskMonitor taskMonitor;
EngineLink engineLink;
PreprocessorLink preprocessorLink;
