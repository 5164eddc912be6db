// ondrel-rules: a rule file's rules with their figures on a data file, as CSV or JSON.
#include "cli/ProgramStart.h"
#include "platform/FileName.h"
#include "rules/RuleSetEvaluation.h"
#include "rules/RulesExport.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using ProgramStart::usageError;

// The file's name as the system gave it, every byte kept.
std::string fileArgument(const QString &argument)
{
    return FileName::toNative(argument).toStdString();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    ProgramStart::describe(
        parser, QStringLiteral("ondrel-rules"),
        QStringLiteral(
            "Evaluates the rules of RULEFILE on DATAFILE, and on FILE with --test, as KOVA's "
            "recognition does, and writes each rule with its figures: positives and negatives "
            "covered, precision, Laplace accuracy, coverage of the concept's positives and "
            "lift.\n\n"
            "Exit status: 0 every rule was read, 1 some statements of the rule file could not be "
            "read (they are listed on standard error) or a data file could not be read, 2 bad "
            "usage."));
    ProgramStart::addHelpAndVersion(parser);
    const QCommandLineOption test(QStringLiteral("test"),
                                  QStringLiteral("Also give the figures on the testing data "
                                                 "file FILE."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Write JSON (format \"ondrel-rules\", "
                                                 "version 1)."));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("Write comma-separated values (the default)."));
    parser.addOptions({test, json, csv});
    parser.addPositionalArgument(QStringLiteral("RULEFILE"), QStringLiteral("The rule file."));
    parser.addPositionalArgument(QStringLiteral("DATAFILE"),
                                 QStringLiteral("The training data file."));
    if (const std::optional<int> done =
            ProgramStart::parse(parser, FileName::arguments(argc, argv)))
        return *done;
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
            ProgramStart::sayBytes(evaluation.rulePath() + ':' + std::to_string(problem.line) +
                                   ": " + problem.reason);
            unread = unread || !problem.ruleRead;
        }
        return unread ? 1 : 0;
    } catch (const tools::ToolError &error) {
        ProgramStart::sayBytes(error.describe());
        return 1;
    }
}
