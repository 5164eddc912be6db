#pragma once

#include <QByteArrayView>
#include <QStringList>

#include <optional>

class QCommandLineParser;
class QString;

// What every command-line program does first and how it says what went wrong.
namespace ProgramStart {

// The exit status of a command line that is not understood.
constexpr int badUsage = 2;

// Names the program (for its messages and --version), gives it the project's version and
// describes it in the parser's --help.
void describe(QCommandLineParser &parser, const QString &name, const QString &description);

// -h/--help and -v/--version, answered by parse().
void addHelpAndVersion(QCommandLineParser &parser);

// Parses the arguments of a parser given addHelpAndVersion(): prints the help or the version
// when asked for, refuses what the parser cannot read. The program's exit status when that
// ends it, nothing when it goes on.
std::optional<int> parse(QCommandLineParser &parser, const QStringList &arguments);

// "NAME: text" on standard error.
void say(const QString &text);

// The same for bytes as a file gives them: a name, a line of it.
void sayBytes(QByteArrayView text);

// The text and how to get help on standard error; returns badUsage.
int usageError(const QString &text);

} // namespace ProgramStart
