#include "cli/ProgramStart.h"

#include "platform/PrintableText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>

#include <cstdio>

namespace ProgramStart {

void describe(QCommandLineParser &parser, const QString &name, const QString &description)
{
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(ONDREL_VERSION));
    parser.setApplicationDescription(description);
}

void say(const QString &text)
{
    // Names and the tools' messages reach these lines: their control characters are shown, not
    // sent to the terminal.
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 PrintableText::escaped(text, u"\n").toLocal8Bit().constData());
}

} // namespace ProgramStart
