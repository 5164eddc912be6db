/*
 * Turns the program's arguments into one CommandLine without printing or exiting, which is left to
 * the caller. One function describes the options to the parser, both for reading arguments and for
 * writing the help text, so the two cannot differ. A usage error outranks a request for help, help
 * outranks version, and file names are filled in only when none of these applies.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

namespace {

const QString openOption = QStringLiteral("open");

// The options QGuiApplication takes itself, with a value and without one. They are accepted
// here so that the program's own reading does not call them unknown.
const char *const qtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",   "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "display",       "geometry", "session",
    "style",       "stylesheet",         "name",          "title",    "qmljsdebugger",
};
const char *const qtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

void describeOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Front end for the KOVA learner engine and the PELTRIX pre-processor."));
    // Qt's options are written with one dash, as in "-platform offscreen".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    // With single-dash words read as long options, -open FILE means the same as --open FILE.
    parser.addOption(QCommandLineOption(
        openOption, QStringLiteral("Make <file> the current data file, as Open data file does."),
        QStringLiteral("file")));
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A file whose text is shown in the output view."),
                                 QStringLiteral("[file]"));
    for (const char *name : qtValueOptions) {
        // The value name, not being empty, is what makes the option take a value: in "-platform
        // offscreen" the second word is consumed here and not taken for the file to show.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : qtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Ondrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ONDREL_VERSION));
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    describeOptions(parser);
    CommandLine result;
    // parse() returns the error, where process() would print it and end the program. An unknown
    // option fails here first, so "--help --bogus" gives BadUsage, not ShowHelp.
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::BadUsage;
        result.error = parser.errorText();
        return result;
    }
    // addHelpOption registers help-all as well as help; both lead to the same text here.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        result.action = CommandLine::Action::ShowHelp;
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        result.action = CommandLine::Action::ShowVersion;
        return result;
    }
    // Of several --open options the last one counts. A missing value has already failed in
    // parse(); the check below catches an empty one, as in "--open=".
    result.dataFile = parser.value(openOption);
    if (parser.isSet(openOption) && result.dataFile.isEmpty()) {
        result.action = CommandLine::Action::BadUsage;
        result.error = QStringLiteral("The option --open needs a file name.");
        return result;
    }
    // The first file named is shown, as the platform's document start-up does.
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty())
        result.documentFile = files.first();
    return result;
}

QString commandLineHelp()
{
    QCommandLineParser parser;
    describeOptions(parser);
    return parser.helpText();
}

QString commandLineVersion()
{
    return QCoreApplication::applicationName() + QLatin1Char(' ') +
           QCoreApplication::applicationVersion() + QLatin1Char('\n');
}
