// ondrel-rules: a rule file's rules with their figures on a data file, as CSV or JSON.
#include "rules/RuleSetEvaluation.h"
#include "rules/RulesExport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

constexpr int badUsage = 2;

// Names and messages may hold any byte of a file; control characters are shown escaped so
// that they cannot act on the terminal.
QByteArray printable(const std::string &text)
{
    QByteArray shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            shown += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            shown += c;
    }
    return shown;
}

int usageError(const QString &text)
{
    std::fprintf(stderr, "ondrel-rules: %s\nTry 'ondrel-rules --help'.\n",
                 text.toLocal8Bit().constData());
    return badUsage;
}

// The file's name as the system gives it, every byte kept.
std::string fileArgument(const QString &argument)
{
    return QFile::encodeName(argument).toStdString();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ondrel-rules"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ONDREL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Evaluates the rules of RULEFILE on DATAFILE, and on FILE with --test, as KOVA's "
        "recognition does, and writes each rule with its figures: positives and negatives "
        "covered, precision, Laplace accuracy, coverage of the concept's positives and lift.\n\n"
        "Exit status: 0 every rule was read, 1 some statements of the rule file could not be "
        "read (they are listed on standard error) or a data file could not be read, 2 bad "
        "usage."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    const QCommandLineOption test(QStringLiteral("test"),
                                  QStringLiteral("Also give the figures on the testing data "
                                                 "file FILE."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Write JSON (format \"ondrel-rules\", "
                                                 "version 1)."));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("Write comma-separated values (the default)."));
    parser.addOptions({help, version, test, json, csv});
    parser.addPositionalArgument(QStringLiteral("RULEFILE"), QStringLiteral("The rule file."));
    parser.addPositionalArgument(QStringLiteral("DATAFILE"),
                                 QStringLiteral("The training data file."));
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("ondrel-rules %s\n", ONDREL_VERSION);
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return usageError(QStringLiteral("a rule file and a data file are needed"));
    if (parser.isSet(json) && parser.isSet(csv))
        return usageError(QStringLiteral("--json and --csv exclude each other"));

    try {
        rules::RuleSetEvaluation evaluation =
            rules::RuleSetEvaluation::fromFile(fileArgument(files[0]));
        evaluation.evaluate(rules::DataRole::Training, fileArgument(files[1]));
        if (parser.isSet(test))
            evaluation.evaluate(rules::DataRole::Testing, fileArgument(parser.value(test)));
        const QByteArray out =
            parser.isSet(json) ? RulesExport::toJson(evaluation) : RulesExport::toCsv(evaluation);
        std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
        bool unread = false;
        for (const rules::RuleProblem &problem : evaluation.problems()) {
            std::fprintf(stderr, "ondrel-rules: %s:%d: %s\n",
                         printable(evaluation.rulePath()).constData(), problem.line,
                         printable(problem.reason).constData());
            unread = unread || !problem.ruleRead;
        }
        return unread ? 1 : 0;
    } catch (const tools::ToolError &error) {
        std::fprintf(stderr, "ondrel-rules: %s\n", printable(error.describe()).constData());
        return 1;
    }
}
