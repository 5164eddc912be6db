#include "cli/ProgramStart.h"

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
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(text));
}

} // namespace ProgramStart
