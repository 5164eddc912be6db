#pragma once

#include <QString>

class QObject;

// The session's commands as the main window, the wizard and the pre-processing dialog make
// them: the current files with the resets that go with them, the rules that say which
// commands are available, and the learning and testing tasks. owner owns the boxes and file
// dialogs a command shows; null for none.
namespace SessionCommands {

// The file dialog's filters for data files and rule files.
inline const QString dataFileFilter = QStringLiteral("Data file (*.dat)|*.dat||");
inline const QString ruleFileFilter = QStringLiteral("Rule file (*.rul)|*.rul||");

// Asks for a data file (".dat"); the one chosen becomes the current data file as by
// useDataFile. False when the user cancelled.
bool openDataFile(QObject *owner);
// The file becomes the current data file: the three result names are forgotten, the concepts
// of its concept list counted and the elapsed time reset.
void useDataFile(const QString &path);
// Asks for a rule file (".rul"); the one chosen becomes the current rule file as by
// useRuleFile. False when the user cancelled.
bool openRuleFile(QObject *owner);
// The file becomes the current rule file: the training rule name is forgotten and the
// elapsed time reset.
void useRuleFile(const QString &path);
// Asks for a data file (".dat") or a rule file (".rul"); the one chosen becomes the current
// file and nothing else changes: no result name is forgotten and no pane touched, as the
// wizard chooses its files. The path chosen, or empty when the user cancelled.
QString selectDataFile(QObject *owner);
QString selectRuleFile(QObject *owner);
// Forget the current file and the result names that came from it; the files stay as they are.
void closeDataFile();
void closeRuleFile();

// The panes of a data file that has just become current: its concepts counted, the progress
// pane brought up to date and the elapsed time reset.
void resetDataFilePanes();

// The enabling rules, as functions of the session's state.
bool kovaConfigured();
bool peltrixConfigured();
bool hasDataFile();
bool hasRuleFile();
bool canTest();          // a data file and a rule file
bool canCrossValidate(); // a data file and both tools
bool canRunExperiment(); // both tools
bool canShowRules();     // a rule file and a data file
bool trainingReportPresent();
bool trainingRulesPresent();
bool testingReportPresent();

enum class Task { Learning, Testing };
// Who starts the task: the main window's Start Learning / Start Testing, or the wizard's OK.
// The wizard's learning task recounts the concepts first and names no training rule file; its
// testing task leaves the training rule name as it was.
enum class TaskOrigin { Command, Wizard };

// Empties the output view, runs KOVA, checks its report, names the result files and tells the
// user in a "Notification message" box owned by owner. Returns when that box has been closed.
void runTask(Task task, TaskOrigin origin, QObject *owner);

} // namespace SessionCommands
