#pragma once

class QCommandLineParser;
class QString;

// What every command-line program does first and how it says what went wrong.
namespace ProgramStart {

// Names the program (for its messages and --version), gives it the project's version and
// describes it in the parser's --help.
void describe(QCommandLineParser &parser, const QString &name, const QString &description);

// "NAME: text" on standard error.
void say(const QString &text);

} // namespace ProgramStart
