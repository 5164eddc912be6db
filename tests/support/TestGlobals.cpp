// The program's global objects, for test programs that do not link the application.
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/PreprocessorLink.h"
#include "toollink/TaskMonitor.h"

SessionSettings sessionSettings;
TaskMonitor taskMonitor;
EngineLink engineLink;
PreprocessorLink preprocessorLink;
