/*
 * Checks replacement parameter statements and merges them into the parameter block of a data file.
 * A list goes first through variantProblem, which runs statementProblem on each line and adds the
 * rule about repeats; withStatements then parses each line with the same reader as a file and
 * copies the one field its keyword names. applyStatements wraps that merge between splitting the
 * file and composing it again, while statementsOf turns parameters back into lines. Nothing is
 * checked while applying, so variantProblem has to pass beforehand.
 */
#include "params/ParameterVariant.h"

#include "params/CriterionEntry.h"
#include "params/ParameterStatements.h"

#include <QObject>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Groups keywords by the form of their value. Keywords of one kind may still stand together, as
// maxstar and max_ps do.
enum class Kind {
    Unknown,
    Number, // maxstar, consistent, max_ps
    Recursion,
    Verbosity,
    Criteria, // best_lef, ps_lef
    Starting
};

Kind kindOf(const QByteArray &keyword)
{
    if (keyword == "maxstar" || keyword == "consistent" || keyword == "max_ps")
        return Kind::Number;
    if (keyword == "recursion")
        return Kind::Recursion;
    if (keyword == "verbosity")
        return Kind::Verbosity;
    if (keyword == "best_lef" || keyword == "ps_lef")
        return Kind::Criteria;
    if (keyword == "starting_number_of_literals" || keyword == "starting_literal" ||
        keyword == "starting_clause")
        return Kind::Starting;
    return Kind::Unknown;
}

// Without a "(" the whole statement counts as the keyword, so "maxstar" alone is recognised here
// and refused later for its ending.
QByteArray keywordOf(const QByteArray &statement)
{
    const qsizetype open = statement.indexOf('(');
    return open < 0 ? statement : statement.left(open);
}

bool isOnOff(const QByteArray &field)
{
    return field == "on" || field == "off";
}

// Takes one entry without its brackets, such as "poscov,max,0.5". Fields are compared untrimmed,
// so a blank beside a comma makes a field wrong.
QString criterionProblem(const QByteArray &entry)
{
    const QList<QByteArray> fields = entry.split(',');
    if (fields.size() != 3)
        return QObject::tr("the criterion [%1] needs a name, a goal and a tolerance")
            .arg(QString::fromLatin1(entry));
    if (!criterionNames().contains(fields[0]))
        return QObject::tr("%1 is not a criterion").arg(QString::fromLatin1(fields[0]));
    if (fields[1] != "min" && fields[1] != "max")
        return QObject::tr("the goal of %1 must be min or max").arg(QString::fromLatin1(fields[0]));
    // Accepts "1", "0.", "0.5" and ".5" but no sign or exponent; the range is looked at only once
    // this form fits.
    static const QRegularExpression decimal(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!decimal.match(QString::fromLatin1(fields[2])).hasMatch() || !toleranceInRange(fields[2]))
        return QObject::tr("the tolerance of %1 must be a number from 0 to 1")
            .arg(QString::fromLatin1(fields[0]));
    return QString();
}

// "[[poscov,max,0.5],[negcov,min,0.]]" as the entries between the inner brackets.
QString criteriaProblem(const QByteArray &list)
{
    if (list.size() < 2 || !list.startsWith('[') || !list.endsWith(']'))
        return QObject::tr("the criteria must be a list in brackets");
    const QByteArray inner = list.mid(1, list.size() - 2);
    // "[]" is a valid list that holds no criteria.
    if (inner.isEmpty())
        return QString();
    // Brackets and blanks are barred inside an entry, which is what lets the loop below split at
    // "]" alone.
    static const QRegularExpression entries(QStringLiteral("^\\[[^][ ]*\\](,\\[[^][ ]*\\])*$"));
    if (!entries.match(QString::fromLatin1(inner)).hasMatch())
        return QObject::tr("the criteria must be written as [name,goal,tolerance], separated by "
                           "commas, without blanks");
    // The outermost brackets go first: "[a,min,0],[b,max,1]" becomes "a,min,0],[b,max,1", which
    // splits into "a,min,0" and ",[b,max,1". Each entry after the first therefore still carries
    // ",[".
    for (const QByteArray &entry : inner.mid(1, inner.size() - 2).split(']')) {
        const QByteArray text = entry.startsWith(",[") ? entry.mid(2) : entry;
        if (const QString problem = criterionProblem(text); !problem.isEmpty())
            return problem;
    }
    return QString();
}

QString valueProblem(Kind kind, const QByteArray &keyword, const QByteArray &value)
{
    // At most nine digits, so an accepted number is no larger than 999999999 and fits a 32-bit
    // int.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    switch (kind) {
    case Kind::Number:
        return digits.match(QString::fromLatin1(value)).hasMatch()
                   ? QString()
                   : QObject::tr("%1 must be a whole number").arg(QString::fromLatin1(keyword));
    case Kind::Recursion:
        return isOnOff(value) ? QString() : QObject::tr("recursion must be on or off");
    case Kind::Verbosity: {
        const QList<QByteArray> fields = value.split(',');
        return fields.size() == LearningParameters::VerbosityFlagCount &&
                       std::all_of(fields.begin(), fields.end(), isOnOff)
                   ? QString()
                   : QObject::tr("verbosity needs five fields, each on or off");
    }
    case Kind::Criteria:
        return criteriaProblem(value);
    // Only an empty value is refused here; the concept and the literals inside a starting
    // assertion are not examined.
    case Kind::Starting:
        return value.isEmpty() ? QObject::tr("the starting assertion is empty") : QString();
    case Kind::Unknown:
        break;
    }
    return QString();
}

} // namespace

// The tests run from general to specific, and the first that fails gives the reason. The value is
// cut out only after the keyword and the ending are known to be right.
QString statementProblem(const QByteArray &given)
{
    const QByteArray statement = given.trimmed();
    if (statement.isEmpty())
        return QObject::tr("the statement is empty");
    if (statement.contains('\n') || statement.contains('\r'))
        return QObject::tr("a statement must stand on one line");
    const QByteArray keyword = keywordOf(statement);
    const Kind kind = kindOf(keyword);
    if (kind == Kind::Unknown)
        return QObject::tr("%1 is not a learning parameter statement")
            .arg(QString::fromLatin1(keyword));
    if (!statement.endsWith(")."))
        return QObject::tr("the statement must end in \").\"");
    // Compares totals only, not the order or nesting of the parentheses.
    if (statement.count('(') != statement.count(')'))
        return QObject::tr("the parentheses do not match");
    // A known keyword together with the ")." ending means that a "(" was found, so the keyword's
    // length is the index of that "(".
    const qsizetype open = keyword.size();
    // Drops the keyword, its "(" and the closing ").": for "maxstar(10)." the size is 12 and open
    // is 7, so two characters from index 8 give "10".
    return valueProblem(kind, keyword, statement.mid(open + 1, statement.size() - open - 3));
}

VariantProblem variantProblem(const QList<QByteArray> &statements)
{
    QList<QByteArray> seen;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (const QString problem = statementProblem(statements[i]); !problem.isEmpty())
            return {i, problem};
        // Repeats are detected by keyword and not by kind, otherwise maxstar and consistent would
        // exclude each other.
        const QByteArray keyword = keywordOf(statements[i].trimmed());
        if (kindOf(keyword) == Kind::Starting)
            continue;
        if (seen.contains(keyword))
            return {i, QObject::tr("%1 is given twice").arg(QString::fromLatin1(keyword))};
        seen << keyword;
    }
    return {};
}

LearningParameters withStatements(LearningParameters parameters,
                                  const QList<QByteArray> &statements)
{
    QList<QByteArray> starting;
    for (const QByteArray &given : statements) {
        const QByteArray statement = given.trimmed();
        const QByteArray keyword = keywordOf(statement);
        // The text module reads the statement as it would read it in a file.
        const LearningParameters read = readLearningParameters(statement + "\r\n");
        // Each read saw a single statement, so only the field of that keyword is meaningful and
        // the others must not be copied. The last branch takes whatever keyword is left, which
        // after variantProblem can only be a starting one.
        if (keyword == "maxstar")
            parameters.maxstar = read.maxstar;
        else if (keyword == "consistent")
            parameters.consistent = read.consistent;
        else if (keyword == "max_ps")
            parameters.max_ps = read.max_ps;
        else if (keyword == "recursion")
            parameters.recursion = read.recursion;
        else if (keyword == "verbosity")
            parameters.verbosity = read.verbosity;
        else if (keyword == "best_lef")
            parameters.best_lef = read.best_lef;
        else if (keyword == "ps_lef")
            parameters.ps_lef = read.ps_lef;
        else
            starting << read.starting_assertions;
    }
    // Starting assertions are replaced as a whole: one in the variant drops all those of the file,
    // and none in the variant keeps them.
    if (!starting.isEmpty())
        parameters.starting_assertions = starting;
    return parameters;
}

// The old parameter part is used twice, once to read the values being merged and once as the
// source of the concept list and descriptor lines. The bk statements were moved out by the split
// and have to be handed back here.
QByteArray applyStatements(const QByteArray &fileText, const QList<QByteArray> &statements)
{
    const DataFileParts parts = splitDataFile(fileText);
    return composeDataFile(parts.parameterPart,
                           withStatements(readLearningParameters(parts.parameterPart), statements),
                           parts.bkStatements, parts.objectPart);
}

QList<QByteArray> statementsOf(const LearningParameters &parameters)
{
    // Entries are stored without brackets, so "poscov,max,0.5" and "negcov,min,0." give
    // "[[poscov,max,0.5],[negcov,min,0.]]" between the parentheses.
    const auto criteria = [](const char *keyword, const QList<QByteArray> &entries) {
        QByteArray text = keyword;
        text += "([";
        for (qsizetype i = 0; i < entries.size(); ++i)
            text += (i ? ",[" : "[") + entries[i] + ']';
        return text + "]).";
    };
    QList<QByteArray> statements;
    // An empty criteria list yields no statement at all, whereas the numbers, verbosity and
    // recursion are written in every case.
    if (!parameters.best_lef.isEmpty())
        statements << criteria("best_lef", parameters.best_lef);
    if (!parameters.ps_lef.isEmpty())
        statements << criteria("ps_lef", parameters.ps_lef);
    statements << "maxstar(" + parameters.maxstar + ")."
               << "consistent(" + parameters.consistent + ")."
               << "max_ps(" + parameters.max_ps + ").";
    QByteArray verbosity = "verbosity(";
    for (int flag = 0; flag < LearningParameters::VerbosityFlagCount; ++flag)
        verbosity += QByteArray(flag ? "," : "") + (parameters.verbosity[flag] ? "on" : "off");
    statements << verbosity + ")." << (parameters.recursion ? "recursion(on)." : "recursion(off).");
    statements << parameters.starting_assertions;
    return statements;
}
