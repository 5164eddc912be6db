/*
 * Keeps the shared session and loads and saves its configuration, a text of four lines: path and
 * port of KOVA, then of PELTRIX. readConfig hands the file's bytes to parseConfig, which knows a
 * path by the program name in it and a port by its order; writeConfig saves what configText
 * builds. The result names derive from dataFile, so they must be made again after it changes.
 */
#include "session/SessionSettings.h"

#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"

namespace {

constexpr qsizetype configBlockSize = 500;

// atoi: leading white space, an optional sign, then digits up to the first non-digit.
qint32 atoiValue(const QByteArray &line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-'))
        negative = line[i++] == '-';
    qint64 value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        // Testing after each digit keeps value below about ten times 2^32, so the 64-bit sum
        // cannot overflow.
        value = value * 10 + (line[i] - '0');
        if (value > qint64(1) << 32)
            break; // far outside the range: it cannot print back as the same line anyway
    }
    return qint32(quint32(negative ? -value : value));
}

// A number line prints back exactly as it stands and is not -1.
bool isNumberLine(const QByteArray &line, qint32 &value)
{
    // Printing back rejects what atoi lets pass: 2702 is taken, but 02702, +2702 and 2702 with a
    // trailing blank or CR are not, nor is 4294967297, which wraps to 1.
    value = atoiValue(line);
    return value != -1 && QByteArray::number(value) == line;
}

} // namespace

QString SessionSettings::configFileName() const
{
    return startDirectory + QStringLiteral("//ondrel.cfg");
}

void SessionSettings::readConfig()
{
    const QString name = configFileName();
    if (!FileSystem::exists(name)) {
        if (!FileIo::createEmptyFile(name))
            showError(nullptr, FileError::createFailed);
        // Nothing is parsed here, so the ports keep the values they had, such as defaultPort, and
        // are not reset to -1.
        return;
    }
    const FileIo::ReadResult read = FileIo::readWholeFile(name, configBlockSize);
    if (read.status == FileIo::ReadStatus::OpenFailed) {
        showError(nullptr, FileError::openFailed);
        return;
    }
    if (read.status == FileIo::ReadStatus::ReadFailed)
        showError(nullptr, FileError::readFailed);
    parseConfig(read.data);
}

void SessionSettings::parseConfig(const QByteArray &text)
{
    kovaPath.clear();
    peltrixPath.clear();
    kovaPort = -1;
    peltrixPort = -1;
    bool numberSeen = false;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        // The last line may lack its line feed; configText writes none there.
        if (end < 0)
            end = text.size();
        const QByteArray line = text.mid(start, end - start);
        start = end + 1;

        qint32 number = 0;
        if (isNumberLine(line, number)) {
            (numberSeen ? peltrixPort : kovaPort) = number;
            numberSeen = true;
        } else if (line.toLower().contains("kova.exe")) {
            // Tested first, so a line holding both program names sets only this path.
            kovaPath = FileName::fromNative(line);
        } else if (line.toLower().contains("peltrix.exe")) {
            peltrixPath = FileName::fromNative(line);
        }
    }
}

QByteArray SessionSettings::configText() const
{
    return FileName::toNative(kovaPath) + '\n' + QByteArray::number(kovaPort) + '\n' +
           FileName::toNative(peltrixPath) + '\n' + QByteArray::number(peltrixPort);
}

void SessionSettings::writeConfig() const
{
    switch (FileIo::saveExistingFile(configFileName(), configText(), configBlockSize)) {
    case FileIo::WriteStatus::OpenFailed:
        showError(nullptr, FileError::openFailed);
        break;
    case FileIo::WriteStatus::WriteFailed:
        showError(nullptr, FileError::writeFailed);
        break;
    case FileIo::WriteStatus::Ok:
        break;
    }
}

QString SessionSettings::toolFileArgument(const QString &name)
{
    // The name my data.dat becomes my data in double quotes, so that the blank does not split it.
    const QString stem = fileStem(name);
    return stem.contains(QLatin1Char(' ')) ? QLatin1Char('"') + stem + QLatin1Char('"') : stem;
}

QString SessionSettings::fileStem(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool SessionSettings::isToolConfigured(const QString &path, qint32 port)
{
    return !path.isEmpty() && port >= 1;
}

void SessionSettings::makeTrainingReportName()
{
    // For iris.dat this gives iris.out.
    trainingReportName = fileStem(dataFile) + QStringLiteral(".out");
}

void SessionSettings::makeTrainingRuleName()
{
    trainingRuleName = fileStem(dataFile) + QStringLiteral(".rul");
}

void SessionSettings::makeTestingReportName()
{
    testingReportName = fileStem(dataFile) + QStringLiteral(".rec");
}
