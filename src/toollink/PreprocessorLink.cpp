#include "toollink/PreprocessorLink.h"

#include "platform/Messages.h"
#include "platform/ProcessStart.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"
#include "toollink/ReportViewer.h"
#include "toollink/TaskMonitor.h"
#include "toollink/TimedOutputConsumer.h"
#include "toollink/ToolNames.h"

#include <algorithm>

namespace {

const QString informationReport = QStringLiteral(".nfo");
const QString partitionReport = QStringLiteral(".txt");

} // namespace

PreprocessorLink::PreprocessorLink()
    : ToolLink(ToolNames::peltrix(), &SessionSettings::peltrixPort, &SessionSettings::peltrixPath)
{}

void PreprocessorLink::queryVersion()
{
    sessionSettings.peltrixVersion = configuredVersion();
}

void PreprocessorLink::showInformation(QObject *owner)
{
    showOutput(QStringLiteral("info"), owner);
}

void PreprocessorLink::showHelp(QObject *owner)
{
    showOutput(QStringLiteral("help"), owner);
}

// The data information puts its command word before the data file, the partitions after it.
void PreprocessorLink::describeData(const QString &base)
{
    // For a base of iris the arguments are tellme and iris, and the report is iris.nfo. The result
    // of the run is not passed on.
    runTask({QStringLiteral("tellme"), base}, reportName(base, informationReport));
}

bool PreprocessorLink::partitionKFold(const QString &base, qint32 folds)
{
    return runTask({base, QStringLiteral("kfold"), QString::number(folds)},
                   reportName(base, partitionReport));
}

bool PreprocessorLink::partitionLeaveOneOut(const QString &base)
{
    return runTask({base, QStringLiteral("loo")}, reportName(base, partitionReport));
}

bool PreprocessorLink::partitionSplit(const QString &base, float rate)
{
    // The rate is sent with three decimals, so 0.7 goes out as 0.700.
    return runTask({base, QStringLiteral("split"), formatRate(double(rate), rateDecimals)},
                   reportName(base, partitionReport));
}

QString PreprocessorLink::reportName(const QString &base, const QString &extension)
{
    // The quotes serve the command line only; the report name is used as a file path, where they
    // would be part of the name.
    return ProcessStart::unquotedArgument(base) + extension;
}

QString PreprocessorLink::formatRate(double number, int decimals)
{
    QString text = QString::asprintf("%.*f", qMax(decimals, 0), number);
    // A value that rounds to zero, such as -0, carries no sign.
    const auto isZeroOrPoint = [](QChar c) { return c == u'0' || c == u'.'; };
    // With three decimals -0.0004 prints as -0.000 and becomes 0.000, while -0.25 keeps its sign
    // as -0.250.
    if (text.startsWith(u'-') && std::all_of(text.cbegin() + 1, text.cend(), isZeroOrPoint))
        text.remove(0, 1);
    return text;
}

void PreprocessorLink::detachReportViewer(const ReportViewer *viewer)
{
    // The comparison keeps a viewer that goes away late from detaching the one attached after it.
    if (reportViewer == viewer)
        reportViewer = nullptr;
}

bool PreprocessorLink::runTask(const QStringList &commandPart, const QString &report)
{
    taskMonitor.clearOutput();
    TimedOutputConsumer consumer;
    // The run has already said why when PELTRIX was not reached.
    const bool performed = ToolRun(invocation(commandPart), consumer).run();
    if (performed)
        offerReport(report);
    return performed;
}

void PreprocessorLink::offerReport(const QString &path)
{
    const Ui::Button answer = Ui::instance().message(
        nullptr,
        QStringLiteral("Task performed successfully.\nDo You want to see the report file?"),
        Caption::confirmation, Ui::Icon::Question, Ui::Buttons::YesNo);
    if (answer == Ui::Button::Yes && reportViewer)
        reportViewer->showReport(path);
}
