// The program's five global objects, constructed in this order before start-up and
// destroyed in reverse order at exit.
#include "app/COndrelApp.h"
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/PreprocessorLink.h"
#include "toollink/TaskMonitor.h"

SessionSettings sessionSettings;
TaskMonitor taskMonitor;
EngineLink engineLink;
PreprocessorLink preprocessorLink;
COndrelApp theApp;
