#include "cli/ProgramStart.h"

#include "platform/PrintableText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>

#include <cstdio>

namespace ProgramStart {

namespace {

const QString helpName = QStringLiteral("help");
const QString versionName = QStringLiteral("version");

QByteArray programName()
{
    return QCoreApplication::applicationName().toLocal8Bit();
}

} // namespace

void describe(QCommandLineParser &parser, const QString &name, const QString &description)
{
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(ONDREL_VERSION));
    parser.setApplicationDescription(description);
}

void addHelpAndVersion(QCommandLineParser &parser)
{
    parser.addOptions({{{QStringLiteral("h"), helpName}, QStringLiteral("Show this help.")},
                       {{QStringLiteral("v"), versionName}, QStringLiteral("Show the version.")}});
}

std::optional<int> parse(QCommandLineParser &parser, const QStringList &arguments)
{
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(helpName)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(versionName)) {
        std::printf("%s %s\n", programName().constData(), ONDREL_VERSION);
        return 0;
    }
    return std::nullopt;
}

void say(const QString &text)
{
    // Names and the tools' messages reach these lines: their control characters are shown, not
    // sent to the terminal.
    std::fprintf(stderr, "%s: %s\n", programName().constData(),
                 PrintableText::escaped(text, u"\n").toLocal8Bit().constData());
}

void sayBytes(QByteArrayView text)
{
    std::fprintf(stderr, "%s: %s\n", programName().constData(),
                 PrintableText::escapedBytes(text).constData());
}

int usageError(const QString &text)
{
    say(text);
    std::fprintf(stderr, "Try '%s --help'.\n", programName().constData());
    return badUsage;
}

} // namespace ProgramStart
