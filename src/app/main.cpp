#include "app/COndrelApp.h"
#include "app/CommandLine.h"
#include "platform/FileName.h"
#include "platform/QtUi.h"
#include "resources/BundledIcons.h"

#include <QApplication>

#include <cstdio>

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// --help, --version and wrong usage are answered without a window system, so that they work
// in a shell without a display.
int answerWithoutWindows(const CommandLine &commandLine, int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    nameTheProgram();
    switch (commandLine.action) {
    case CommandLine::Action::ShowHelp:
        print(stdout, commandLineHelp());
        return 0;
    case CommandLine::Action::ShowVersion:
        print(stdout, commandLineVersion());
        return 0;
    case CommandLine::Action::BadUsage:
    case CommandLine::Action::Run:
        break;
    }
    const QString program = QStringLiteral("ondrel");
    print(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                      .arg(program, commandLine.error));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine commandLine = parseCommandLine(FileName::arguments(argc, argv, 0));
    if (commandLine.action != CommandLine::Action::Run)
        return answerWithoutWindows(commandLine, argc, argv);

    QApplication application(argc, argv);
    QApplication::setWindowIcon(programIcon());
    QtUi ui;
    Ui::install(&ui);
    int status = 1;
    if (theApp.initInstance(FileName::arguments(argc, argv, 1)))
        status = QApplication::exec();
    // A stop signal may have ended a box of the start-up, before the main loop ran.
    if (theApp.stopStatus() != 0)
        status = theApp.stopStatus();
    theApp.exitInstance();
    Ui::install(nullptr);
    return status;
}
