/*
 * Turns pieces of tool text and the data file into status bar texts, and passes the tool text on
 * to the output view. The static helpers parse or format without touching state; the other methods
 * combine them with the start time and the two counts, then write through setPane or the attached
 * view. startClock has to run before showElapsed, and countConcepts sets the total that the
 * learned count is compared with. For one piece, countLearned has to come before showProgress, or
 * a concept learned in it is missed by the 100 percent test.
 */
#include "toollink/TaskMonitor.h"

#include "platform/FileIo.h"
#include "platform/Messages.h"
#include "session/SessionSettings.h"

#include <QDateTime>

namespace {

const QByteArray conceptListStart = "concept_list(";
const QByteArray statementEnd = ").";
const QByteArray learnedMarker = "Learned concept:";
const QByteArray progressMarker = "positive ex";
constexpr int maxNumberDigits = 10;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the digits that end just before position end, walking left; only the last ten of
// them make the number. Returns where the digits begin.
qsizetype readNumberBackwards(const QByteArray &text, qsizetype end, qint64 &number)
{
    // Without a digit before end, begin stays at end, the loop below adds nothing and the number
    // is 0.
    qsizetype begin = end;
    while (begin > 0 && isDigit(text[begin - 1]))
        --begin;
    number = 0;
    // Ten digits give at most 9999999999, so neither the number nor the hundredfold that
    // showProgress takes of it can overflow a qint64.
    for (qsizetype i = qMax(begin, end - maxNumberDigits); i < end; ++i)
        number = number * 10 + (text[i] - '0');
    return begin;
}

} // namespace

TaskMonitor::TaskMonitor()
    : startTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toSecsSinceEpoch())
{}

QByteArray TaskMonitor::normaliseLineEnds(const QByteArray &piece)
{
    const qsizetype bare = piece.count('\n');
    if (bare == 0)
        return piece;
    QByteArray out;
    out.reserve(piece.size() + bare);
    qsizetype copied = 0;
    for (qsizetype lf = piece.indexOf('\n'); lf >= 0; lf = piece.indexOf('\n', lf + 1)) {
        // The CR for an LF at the start may have been the last byte of the previous piece, which
        // is not known here.
        if (lf == 0 || piece[lf - 1] == '\r')
            continue;
        out.append(piece.constData() + copied, lf - copied);
        out += '\r';
        // The LF itself is left for the next append: "a LF b CR LF c" becomes "a CR LF b CR LF c"
        // in two appends.
        copied = lf;
    }
    out.append(piece.constData() + copied, piece.size() - copied);
    return out;
}

// Hours are not capped at a day; 3725 seconds give 1:02:05.
QString TaskMonitor::elapsedText(qint64 s)
{
    return QString::asprintf(" Elapsed time: %lld:%.2lld:%.2lld ", s / 3600,
                             (s / 60) - (s / 3600) * 60, s % 60);
}

QString TaskMonitor::learnedText(qint32 learned, qint32 concepts)
{
    return QString::asprintf(" Learned concepts: %d / %d ", learned, concepts);
}

QString TaskMonitor::progressText(qint64 percent)
{
    return QString::asprintf(" Progress: %lld %% ", percent);
}

qint32 TaskMonitor::conceptsInText(const QByteArray &text)
{
    const qsizetype start = text.indexOf(conceptListStart);
    if (start < 0)
        return 0;
    const qsizetype listBegin = start + conceptListStart.size();
    const qsizetype listEnd = text.indexOf(statementEnd, listBegin);
    if (listEnd < 0)
        return 0;
    QByteArray list = text.mid(listBegin, listEnd - listBegin);
    // Line breaks go first, so that in a list spanning lines the character looked at after a comma
    // is not a break.
    list.replace('\r', QByteArray()).replace('\n', QByteArray());
    if (list.isEmpty())
        return 0;
    qint32 separators = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i] != ',')
            continue;
        // A comma before an underscore or a capital letter is taken to stand between arguments:
        // [a,b(X,Y),c] has three commas, two of which count, giving 3 concepts.
        const char next = i + 1 < list.size() ? list[i + 1] : '\0';
        if (next != '_' && !(next >= 'A' && next <= 'Z'))
            ++separators;
    }
    return separators + 1;
}

qint32 TaskMonitor::learnedInPiece(const QByteArray &piece)
{
    return qint32(piece.count(learnedMarker));
}

TaskMonitor::ProgressReport TaskMonitor::progressInPiece(const QByteArray &piece)
{
    ProgressReport report;
    // The last report in the piece is the newest. In "12/40 positive ex" the marker is at 6, so
    // the total 40 is read back from 5 and begins at 3, and the covered 12 is read back from 2.
    const qsizetype at = piece.lastIndexOf(progressMarker);
    if (at < 0)
        return report;
    report.found = true;
    // covered, one separator, total, one more character, then the marker
    const qsizetype totalBegin =
        readNumberBackwards(piece, qMax<qsizetype>(at - 1, 0), report.total);
    readNumberBackwards(piece, qMax<qsizetype>(totalBegin - 1, 0), report.covered);
    return report;
}

void TaskMonitor::appendOutput(const QByteArray &piece)
{
    // An empty piece also comes in mid-stream, from a block that starts with a zero byte; it
    // adds nothing and does not end the text.
    if (outputView && !piece.isEmpty())
        outputView->appendOutput(normaliseLineEnds(piece));
}

void TaskMonitor::finishOutput()
{
    if (outputView)
        outputView->finishOutput();
}

void TaskMonitor::setMessage(const QString &text)
{
    setPane(TaskPanes::MessagePane, text);
}

void TaskMonitor::startClock()
{
    startTime = QDateTime::currentSecsSinceEpoch();
}

void TaskMonitor::showElapsed()
{
    const qint64 seconds = QDateTime::currentSecsSinceEpoch() - startTime;
    if (elapsedShown.text.isNull() || elapsedShown.first != seconds)
        elapsedShown = {seconds, 0, elapsedText(seconds)};
    // The pane is written even when the text is unchanged, since resetElapsed may have replaced it
    // without touching elapsedShown.
    setPane(TaskPanes::ElapsedPane, elapsedShown.text);
}

void TaskMonitor::countConcepts()
{
    conceptCount = 0;
    learnedCount = 0;
    const FileIo::ReadResult file = FileIo::readWholeFile(sessionSettings.dataFile);
    if (file.status == FileIo::ReadStatus::OpenFailed) {
        showError(nullptr, FileError::openFailed);
    } else {
        // After a failed read file.data is still counted; after a failed open the count stays 0.
        if (file.status == FileIo::ReadStatus::ReadFailed)
            showError(nullptr, FileError::readFailed);
        conceptCount = conceptsInText(file.data);
    }
    showLearned();
}

void TaskMonitor::countLearned(const QByteArray &piece)
{
    learnedCount += learnedInPiece(piece);
    showLearned();
}

void TaskMonitor::showProgress(const QByteArray &piece)
{
    const ProgressReport report = progressInPiece(piece);
    if (!report.found) {
        if (learnedCount == conceptCount)
            setPane(TaskPanes::ProgressPane, progressText(100));
        return;
    }
    // A report without a total says nothing about the progress; the pane keeps its text.
    if (report.total == 0)
        return;
    // Integer division rounds down: 12 of 40 gives 30, 2 of 3 gives 66.
    setPane(TaskPanes::ProgressPane, progressText(report.covered * 100 / report.total));
}

void TaskMonitor::resetLearned()
{
    learnedCount = 0;
}

void TaskMonitor::clearOutput()
{
    if (outputView)
        outputView->clearOutput();
}

void TaskMonitor::clearLearnedPane()
{
    setPane(TaskPanes::LearnedPane, QString());
}

void TaskMonitor::clearProgressPane()
{
    setPane(TaskPanes::ProgressPane, QString());
}

void TaskMonitor::resetProgress()
{
    setPane(TaskPanes::ProgressPane, progressText(0));
}

void TaskMonitor::resetElapsed()
{
    setPane(TaskPanes::ElapsedPane, QStringLiteral(" Elapsed time: 0:00:00 "));
}

void TaskMonitor::detachPanes(const TaskPanes *panes)
{
    if (statusPanes == panes)
        statusPanes = nullptr;
}

void TaskMonitor::detachOutput(const TaskOutput *output)
{
    // If another view has attached since, the old one going away must not disconnect it.
    if (outputView == output)
        outputView = nullptr;
}

void TaskMonitor::setPane(int pane, const QString &text)
{
    if (statusPanes)
        statusPanes->setPaneText(pane, text);
}

void TaskMonitor::showLearned()
{
    if (learnedShown.text.isNull() || learnedShown.first != learnedCount ||
        learnedShown.second != conceptCount)
        learnedShown = {learnedCount, conceptCount, learnedText(learnedCount, conceptCount)};
    setPane(TaskPanes::LearnedPane, learnedShown.text);
}
