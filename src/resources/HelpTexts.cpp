#include "resources/HelpTexts.h"

#include "resources/CommandIds.h"

#include <QCoreApplication>

#include <array>

namespace {

// One command's row in the table. Rows are filled by position and five of the members are plain C
// strings, so the compiler accepts two swapped texts without a word and the wrong one is shown.
// The strings must not be null: whatsThisText reads the first character of keys without a check,
// so a missing value is written as an empty literal.
struct CommandHelp
{
    // The value findCommandHelp compares. It has to be unique in the table: with two rows for one
    // id the scan would stop at the first, while commandsWithHelp would list the id twice.
    int commandId;
    // Source text of the heading. QT_TRANSLATE_NOOP only marks the literal for lupdate and leaves
    // it as it is, because a constexpr table is built before a translator can be installed;
    // translated looks the text up later.
    const char *name;
    // Shown in brackets after the heading, or left out when empty. It is neither translated nor
    // escaped for HTML, so it must stay Latin-1 text without characters such as < or &. It is used
    // here for display alone, so a changed shortcut needs a change here too.
    const char *keys;
    // Plain text, not markup: whatsThisText escapes it, so a tag written here would show as typed.
    // The compiler joins neighbouring literals into one, so each piece must bring the blank
    // between its last word and the next piece. The whole text is the key of its translation, and
    // rewording it leaves the old translation unmatched.
    const char *body;
    // Says in words when the command can be used. Nothing here checks it against the real state of
    // the command, so a changed condition needs a changed text.
    const char *availability;
    // File name below helpRoot, with an optional fragment after #, as in
    // commands.html#open-data-file. It takes no leading slash, as helpRoot ends with one. Rows
    // that stand for the help as a whole name index.html without a fragment.
    const char *page;
};

// The help pages carry an anchor of the same name
// as `page`'s fragment.
constexpr std::array commandHelp{
    CommandHelp{CommandId::OpenDataFile, QT_TRANSLATE_NOOP("HelpTexts", "Open data file"), "Ctrl+O",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Lets you choose a training or testing data file (.dat), which "
                                  "becomes the current data file. The reports of the previous "
                                  "task are forgotten, the concepts of the file's concept list "
                                  "are counted and the elapsed time starts again from 0:00:00."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available when KOVA is set up in the Settings."),
                "commands.html#open-data-file"},
    CommandHelp{CommandId::OpenRuleFile, QT_TRANSLATE_NOOP("HelpTexts", "Open rule file"), "Ctrl+F",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Lets you choose a rule file (.rul) for a testing task, which "
                                  "becomes the current rule file. The rule file of the last "
                                  "learning task is no longer offered in the View menu."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available when KOVA is set up in the Settings."),
                "commands.html#open-rule-file"},
    CommandHelp{
        CommandId::CloseDataFile, QT_TRANSLATE_NOOP("HelpTexts", "Close data file"), "Ctrl+Alt+C",
        QT_TRANSLATE_NOOP("HelpTexts", "Forgets the current data file and the reports and rules of "
                                       "the last task. The file itself is not changed."),
        QT_TRANSLATE_NOOP("HelpTexts", "Available while a data file is open."),
        "commands.html#close-data-file"},
    CommandHelp{
        CommandId::CloseRuleFile, QT_TRANSLATE_NOOP("HelpTexts", "Close rule file"), "Ctrl+U",
        QT_TRANSLATE_NOOP("HelpTexts", "Forgets the current rule file and the testing report. The "
                                       "file itself is not changed."),
        QT_TRANSLATE_NOOP("HelpTexts", "Available while a rule file is open."),
        "commands.html#close-rule-file"},
    CommandHelp{CommandId::StartWizard, QT_TRANSLATE_NOOP("HelpTexts", "Start Wizard"), "Ctrl+W",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Leads you through a learning or testing task in five steps: "
                                  "the task, the files, a look at the files, the learning "
                                  "parameters and the run."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available when KOVA is set up in the Settings."),
                "commands.html#start-wizard"},
    CommandHelp{CommandId::Exit, QT_TRANSLATE_NOOP("HelpTexts", "Exit"), "Ctrl+Alt+X",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Closes Ondrel. Nothing needs saving: the Settings and the file "
                                  "windows save their own changes."),
                QT_TRANSLATE_NOOP("HelpTexts", "Always available."), "commands.html#exit"},
    CommandHelp{CommandId::ShowDataFile, QT_TRANSLATE_NOOP("HelpTexts", "Show/Edit data file"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Opens the current data file in a window where you can read, "
                                  "change and save it."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available while a data file is open."),
                "commands.html#show-data-file"},
    CommandHelp{CommandId::LearningParameters,
                QT_TRANSLATE_NOOP("HelpTexts", "Set learning parameters"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Opens the Learning parameters window on the current data "
                                  "file: Max Star, Consistent, Max Ps, recursion, verbosity, the "
                                  "Best Lef and Ps Lef criteria and the starting points of each "
                                  "concept. Saving writes them into the data file."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available while a data file is open."),
                "commands.html#learning-parameters"},
    CommandHelp{CommandId::ShowRuleFile, QT_TRANSLATE_NOOP("HelpTexts", "Show rule file"), "",
                QT_TRANSLATE_NOOP("HelpTexts", "Shows the current rule file, read only."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available while a rule file is open."),
                "commands.html#show-rule-file"},
    CommandHelp{CommandId::ShowTrainingReport,
                QT_TRANSLATE_NOOP("HelpTexts", "Show training report file"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Shows KOVA's report of the last learning task (the .out file "
                                  "beside the data file), read only."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available while that report exists on disk."),
                "commands.html#training-report"},
    CommandHelp{CommandId::ShowTrainingRules,
                QT_TRANSLATE_NOOP("HelpTexts", "Show training output rule file"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Shows the rules learned by the last Start Learning (the .rul "
                                  "file beside the data file), read only."),
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Available while that file exists on disk, until a data file "
                                  "or rule file is opened, the data file is closed or Start "
                                  "Testing is run."),
                "commands.html#training-rules"},
    CommandHelp{CommandId::ShowTestingReport,
                QT_TRANSLATE_NOOP("HelpTexts", "Show testing report file"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Shows KOVA's recognition report of the last testing task (the "
                                  ".rec file beside the data file), read only."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available while that report exists on disk."),
                "commands.html#testing-report"},
    CommandHelp{CommandId::ViewToolbar, QT_TRANSLATE_NOOP("HelpTexts", "Toolbar"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Shows or hides the toolbar; a check mark shows that it is "
                                  "visible. The toolbar can be dragged to any edge of the window "
                                  "or out of it."),
                QT_TRANSLATE_NOOP("HelpTexts", "Always available."),
                "commands.html#toolbar-command"},
    CommandHelp{CommandId::ViewStatusBar, QT_TRANSLATE_NOOP("HelpTexts", "Status Bar"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Shows or hides the status bar with the task's messages, the "
                                  "learned concepts, the progress and the elapsed time; a check "
                                  "mark shows that it is visible."),
                QT_TRANSLATE_NOOP("HelpTexts", "Always available."),
                "commands.html#status-bar-command"},
    CommandHelp{CommandId::Settings, QT_TRANSLATE_NOOP("HelpTexts", "Settings"), "Ctrl+S",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Opens the Settings window, where you set the program path and "
                                  "port of KOVA and PELTRIX, test them and save them."),
                QT_TRANSLATE_NOOP("HelpTexts", "Always available."), "commands.html#settings"},
    CommandHelp{CommandId::PreprocessData, QT_TRANSLATE_NOOP("HelpTexts", "Pre-process data"), "",
                QT_TRANSLATE_NOOP(
                    "HelpTexts", "Opens the Data Pre-Processing window, where PELTRIX describes "
                                 "a data file or splits it into training and testing sets (K-Fold, "
                                 "Leave One Out or Split)."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available when PELTRIX is set up in the Settings."),
                "commands.html#preprocess"},
    CommandHelp{CommandId::ShowPeltrixInformation,
                QT_TRANSLATE_NOOP("HelpTexts", "Show PELTRIX information"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Starts PELTRIX and shows the information it gives about itself "
                                  "in the main window."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available when PELTRIX is set up in the Settings."),
                "commands.html#peltrix-information"},
    CommandHelp{CommandId::ShowPeltrixHelp, QT_TRANSLATE_NOOP("HelpTexts", "Show PELTRIX help"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Starts PELTRIX and shows its brief guide in the main window."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available when PELTRIX is set up in the Settings."),
                "commands.html#peltrix-help"},
    CommandHelp{CommandId::StartLearning, QT_TRANSLATE_NOOP("HelpTexts", "Start Learning"),
                "Ctrl+L",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Has KOVA learn rules from the current data file. KOVA's text "
                                  "appears in the main window and the status bar shows the "
                                  "learned concepts, the progress and the elapsed time. KOVA "
                                  "writes a report (.out) and the rules (.rul) beside the data "
                                  "file."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available while a data file is open."),
                "commands.html#start-learning"},
    CommandHelp{CommandId::StartTesting, QT_TRANSLATE_NOOP("HelpTexts", "Start Testing"), "Ctrl+T",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Has KOVA test the current rule file against the current data "
                                  "file. KOVA's text appears in the main window, and KOVA writes "
                                  "a recognition report (.rec) beside the data file."),
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Available while both a data file and a rule file are open."),
                "commands.html#start-testing"},
    CommandHelp{CommandId::StopTask, QT_TRANSLATE_NOOP("HelpTexts", "Stop task"), "Esc",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Asks whether to stop the running KOVA or PELTRIX task and, on "
                                  "Yes, ends the tool: it is asked to end, and ended at once "
                                  "should it still run 3 seconds later. The task then ends as "
                                  "if the tool had finished, and you are told how it went."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available while a task runs."),
                "commands.html#stop-task"},
    CommandHelp{CommandId::ShowKovaInformation,
                QT_TRANSLATE_NOOP("HelpTexts", "Show KOVA information"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Starts KOVA and shows the information it gives about itself "
                                  "in the main window."),
                QT_TRANSLATE_NOOP("HelpTexts", "Available when KOVA is set up in the Settings."),
                "commands.html#kova-information"},
    CommandHelp{CommandId::CrossValidate, QT_TRANSLATE_NOOP("HelpTexts", "Cross-validate"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Opens the Cross-validation window: PELTRIX partitions a copy "
                                  "of the current data file into folds, and KOVA learns from and "
                                  "tests every fold, several folds at once. The window shows the "
                                  "accuracy of every fold, the mean, the spread, the pooled "
                                  "accuracy and the confusion matrix."),
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Available while a data file is open and both KOVA and PELTRIX "
                                  "are set up in the Settings."),
                "commands.html#cross-validate"},
    CommandHelp{
        CommandId::ShowRules, QT_TRANSLATE_NOOP("HelpTexts", "Rules"), "",
        QT_TRANSLATE_NOOP("HelpTexts",
                          "Opens the Rules window: the rules of the current rule file "
                          "with the examples each covers, its precision and Laplace "
                          "accuracy on the current data file and on a testing file, the "
                          "objects behind each rule and the confusion matrix."),
        QT_TRANSLATE_NOOP("HelpTexts", "Available while a rule file and a data file are open."),
        "commands.html#rules"},
    CommandHelp{CommandId::RunExperiment, QT_TRANSLATE_NOOP("HelpTexts", "Experiment"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Opens the Experiment window: several data files under several "
                                  "parameter variants, each cross-validated several times over, "
                                  "and every variant compared with a baseline by the corrected "
                                  "resampled t-test."),
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Available while both KOVA and PELTRIX are set up in the "
                                  "Settings."),
                "commands.html#experiment"},
    CommandHelp{CommandId::HelpTopics, QT_TRANSLATE_NOOP("HelpTexts", "Help Topics"), "F1",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Opens Ondrel's help: how to work with Ondrel, every command and "
                                  "every window."),
                QT_TRANSLATE_NOOP("HelpTexts", "Always available."), "index.html"},
    CommandHelp{CommandId::Help, QT_TRANSLATE_NOOP("HelpTexts", "Help"), "F1",
                QT_TRANSLATE_NOOP("HelpTexts", "Opens Ondrel's help."),
                QT_TRANSLATE_NOOP("HelpTexts", "Always available."), "index.html"},
    CommandHelp{CommandId::DefaultHelp, QT_TRANSLATE_NOOP("HelpTexts", "Help"), "",
                QT_TRANSLATE_NOOP("HelpTexts", "Opens Ondrel's help."),
                QT_TRANSLATE_NOOP("HelpTexts", "Always available."), "index.html"},
    CommandHelp{CommandId::About, QT_TRANSLATE_NOOP("HelpTexts", "About Ondrel"), "",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Shows Ondrel's version and the versions that KOVA and PELTRIX "
                                  "reported."),
                QT_TRANSLATE_NOOP("HelpTexts", "Always available."), "commands.html#about"},
    CommandHelp{CommandId::ContextHelp, QT_TRANSLATE_NOOP("HelpTexts", "What's This?"), "Shift+F1",
                QT_TRANSLATE_NOOP("HelpTexts",
                                  "Changes the pointer to an arrow with a question mark: click a "
                                  "menu command or a toolbar button to see what it does instead "
                                  "of carrying it out. Esc leaves this mode."),
                QT_TRANSLATE_NOOP("HelpTexts", "Always available."), "commands.html#context-help"},
};

// Gives the row of an id, or null when there is none, which a caller must test before using it.
// The pointer leads into the constexpr table, which lasts as long as the program, so it never goes
// stale and nobody frees it.
const CommandHelp *findCommandHelp(int commandId)
{
    // The rows stand in the order that commandsWithHelp gives out, and nothing makes their ids
    // rise, so a binary search could miss a row. The entry has to be taken by reference: the
    // address of a copy would be dead once the function returns.
    for (const CommandHelp &entry : commandHelp) {
        if (entry.commandId == commandId)
            return &entry;
    }
    // An id without a row is an ordinary case and not an error; each caller has its own answer for
    // it.
    return nullptr;
}

// Looks a table text up in the language in force at the moment of the call. Without an installed
// translator or a matching entry, QCoreApplication::translate gives back the source text, so an
// untranslated row shows its English wording and not a blank.
QString translated(const char *text)
{
    // The context must be the same word that QT_TRANSLATE_NOOP names in the table. lupdate files
    // the texts under that context, and with another one here no translation would be found.
    return QCoreApplication::translate("HelpTexts", text);
}

// The qrc scheme leads into Qt's resource system and not to a folder on disk. The closing slash is
// needed because page names are appended just as they stand.
constexpr char helpRoot[] = "qrc:/help/";

} // namespace

// Builds three paragraphs: the heading, the body and, in italics, the availability. For Exit the
// heading is the name in bold, two fixed spaces and (Ctrl+Alt+X). The text is put together anew on
// each call, so after a change of language a caller has to ask again and replace what it stored.
QString whatsThisText(int commandId)
{
    const CommandHelp *entry = findCommandHelp(commandId);
    // Leaves before the row is used, so a caller can tell a command without help by the empty
    // result.
    if (!entry)
        return {};
    // Translating comes before escaping. The source text is the lookup key, so a name escaped
    // first would no longer match if it held a character such as &, and a translation may bring in
    // such characters of its own.
    QString heading = QStringLiteral("<b>%1</b>").arg(translated(entry->name).toHtmlEscaped());
    // Tests the first character, which in an empty literal is the terminating zero; Show rule
    // file, for one, gets no brackets. The keys have a template of their own, so a percent sign in
    // the translated name cannot be taken for their place marker.
    if (*entry->keys)
        heading += QStringLiteral("&nbsp;&nbsp;(%1)").arg(QString::fromLatin1(entry->keys));
    // One call of arg takes all three texts and fills the markers in a single pass. With chained
    // calls, a %2 or %3 that happened to stand in an earlier text would be replaced as well. The
    // heading goes in unescaped because it already holds markup, and the name within it was
    // escaped above.
    return QStringLiteral("<p>%1</p><p>%2</p><p><i>%3</i></p>")
        .arg(heading, translated(entry->body).toHtmlEscaped(),
             translated(entry->availability).toHtmlEscaped());
}

// Needs no row of the table, which is why helpPage can fall back on it for an id that has none.
QUrl helpContentsPage()
{
    return QUrl(QString::fromLatin1(helpRoot) + QStringLiteral("index.html"));
}

QUrl helpPage(int commandId)
{
    const CommandHelp *entry = findCommandHelp(commandId);
    // A request for help should still open something, so an unknown id leads to the contents page
    // and not to an empty address. A caller therefore cannot tell from the result whether the
    // command has a page of its own.
    if (!entry)
        return helpContentsPage();
    // Root and page are joined as text before QUrl parses them, so that # starts the fragment: the
    // path becomes /help/commands.html and the fragment start-testing. Handing the page to setPath
    // would make the # part of the path and lose the anchor.
    return QUrl(QString::fromLatin1(helpRoot) + QString::fromLatin1(entry->page));
}

// The order is that of the table's rows, so a new command's row belongs at its place in the menus
// and not simply at the end. The caller gets a list of its own and may change it freely.
QList<int> commandsWithHelp()
{
    QList<int> ids;
    for (const CommandHelp &entry : commandHelp)
        ids.append(entry.commandId);
    return ids;
}
