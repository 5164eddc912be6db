// The rules window's evaluation at scale: 1,000 rules on a 100,000-object data file (figures
// ready, sorting and filtering the table, peak memory against the data file's size) and a
// 10,000-rule file opened on the same data.
#include "BenchFigures.h"
#include "dialogs/CRulesDlg.h"
#include "dialogs/RulesTableModel.h"
#include "rules/RuleSetEvaluation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

constexpr int objectCount = 100000;
constexpr int nominals = 10;
constexpr int numerics = 5;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

QByteArray dataFile()
{
    std::mt19937 random(1);
    QByteArray text = "concept_list([class(X)=.yes,class(X)=.no]).\r\n\r\n";
    for (int a = 1; a <= nominals; ++a)
        text += "descriptor(a" + QByteArray::number(a) + "(X), object, nominal).\r\n";
    for (int x = 1; x <= numerics; ++x)
        text += "descriptor(x" + QByteArray::number(x) + "(X), object, numeric).\r\n";
    text += "\r\n";
    for (int i = 1; i <= objectCount; ++i) {
        const QByteArray id = "o" + QByteArray::number(i);
        QByteArray facts;
        int first = 0;
        for (int a = 1; a <= nominals; ++a) {
            const int value = int(random() % 5);
            first = a == 1 ? value : first;
            facts +=
                "a" + QByteArray::number(a) + "(" + id + ")=.v" + QByteArray::number(value) + ",";
        }
        for (int x = 1; x <= numerics; ++x)
            facts += "x" + QByteArray::number(x) + "(" + id + ")=." +
                     QByteArray::number(int(random() % 100)) + ",";
        const bool yes = first < 2 ? random() % 10 < 8 : random() % 10 < 2;
        facts += "class(" + id + ")=." + (yes ? "yes" : "no");
        text += "object(" + id + ",[" + facts + "]).\r\n";
    }
    return text;
}

QByteArray ruleFile(int rules)
{
    std::mt19937 random(2);
    QByteArray text = "% distribution class(X): yes 50000, no 50000\r\n";
    for (int r = 0; r < rules; ++r) {
        text += "% covers " + QByteArray::number(int(random() % 500)) + " positive and " +
                QByteArray::number(int(random() % 50)) + " negative training examples\r\n";
        text += r % 2 ? "class(X)=.yes\r\n :- " : "class(X)=.no\r\n :- ";
        const int conditions = 1 + int(random() % 3);
        for (int c = 0; c < conditions; ++c) {
            if (c > 0)
                text += ", ";
            if (random() % 3 == 0) {
                const int low = int(random() % 90);
                text += "x" + QByteArray::number(1 + int(random() % numerics)) + "(X) in " +
                        QByteArray::number(low) + ".." + QByteArray::number(low + 10);
            } else {
                text += "a" + QByteArray::number(1 + int(random() % nominals)) + "(X)=.v" +
                        QByteArray::number(int(random() % 5));
            }
        }
        text += ".\r\n";
    }
    return text;
}

// The peak resident memory of this process image; unlike getrusage's, it starts afresh at
// exec, so the parent's data does not count.
long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// One measurement in this process: prints "name value" lines.
int measure(const QString &dir)
{
    const std::string data = QDir(dir).filePath(QStringLiteral("data.dat")).toStdString();
    const std::string rules = QDir(dir).filePath(QStringLiteral("rules.rul")).toStdString();
    const std::string many = QDir(dir).filePath(QStringLiteral("many.rul")).toStdString();
    const long before = peakKilobytes();
    std::optional<rules::RuleSetEvaluation> evaluation;
    const double ready = millisecondsOf([&] {
        evaluation.emplace(rules::RuleSetEvaluation::fromFile(rules));
        evaluation->evaluate(rules::DataRole::Training, data);
    });
    const long after = peakKilobytes();
    const double readMs = millisecondsOf([&] {
        rules::RuleSetEvaluation none(std::string(), "none.rul");
        none.evaluate(rules::DataRole::Training, data);
    });

    RulesTableModel model;
    RulesFilterModel filter;
    filter.setSourceModel(&model);
    model.setEvaluation(&*evaluation);
    double sortMs = 0;
    for (int column : {RulesTableModel::FirstFigure + 2, RulesTableModel::FirstFigure + 3,
                       int(RulesTableModel::Conditions)})
        sortMs =
            std::max(sortMs, millisecondsOf([&] { filter.sort(column, Qt::DescendingOrder); }));
    const double filterMs = millisecondsOf([&] {
        filter.setText(QStringLiteral("a3"));
        filter.setConcept(QStringLiteral("class(X)=.yes"));
    });

    std::optional<rules::RuleSetEvaluation> large;
    const double manyMs = millisecondsOf([&] {
        large.emplace(rules::RuleSetEvaluation::fromFile(many));
        large->evaluate(rules::DataRole::Training, data);
    });
    const double readOnlyMs = millisecondsOf([&] { rules::RuleSetEvaluation::fromFile(many); });
    large.reset();
    // The window on the 10,000 rules: read, evaluated, its table and matrix shown.
    const double windowMs = millisecondsOf([&] {
        CRulesDlg window(QDir(dir).filePath(QStringLiteral("many.rul")),
                         QDir(dir).filePath(QStringLiteral("data.dat")));
        window.show();
        settle();
    });
    std::printf("read %.1f\nready %.1f\nsort %.2f\nfilter %.2f\nmemory %ld\nmany %.1f\nmanyread "
                "%.1f\nwindow %.1f\n",
                readMs, ready, sortMs, filterMs, after - before, manyMs, readOnlyMs, windowMs);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--measure"))
        return measure(arguments[2]);
    const int runs = arguments.size() > 1 ? arguments[1].toInt() : 5;

    QTemporaryDir dir;
    const QByteArray data = dataFile();
    writeFile(dir.filePath(QStringLiteral("data.dat")), data);
    writeFile(dir.filePath(QStringLiteral("rules.rul")), ruleFile(1000));
    writeFile(dir.filePath(QStringLiteral("many.rul")), ruleFile(10000));
    const double dataKilobytes = double(data.size()) / 1024;

    QMap<QString, QList<double>> figures;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--measure"), dir.path()});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            return 1;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                figures[QString::fromLatin1(parts[0])].append(parts[1].toDouble());
        }
    }
    bool met = true;
    auto report = [&](const char *what, const QString &key, double target, const char *unit,
                      double scale = 1) {
        QList<double> values = figures.value(key);
        for (double &value : values)
            value *= scale;
        const Spread spread = spreadOf(values);
        const bool ok = spread.median <= target;
        met = met && ok;
        std::printf("%-46s median %8.2f %s (%.2f to %.2f), target <= %.2f: %s\n", what,
                    spread.median, unit, spread.low, spread.high, target, ok ? "met" : "MISSED");
    };
    std::printf("%d objects (%.1f MB data file), %d runs\n", objectCount, dataKilobytes / 1024,
                runs);
    report("the data file read alone", QStringLiteral("read"), 1000, "ms");
    report("1,000 rules: figures ready", QStringLiteral("ready"), 1000, "ms");
    report("sorting by a column (slowest of three)", QStringLiteral("sort"), 100, "ms");
    report("filtering by text and concept", QStringLiteral("filter"), 100, "ms");
    report("peak memory, times the data file", QStringLiteral("memory"), 2, "x", 1 / dataKilobytes);
    report("10,000 rules: read and evaluated", QStringLiteral("many"), 2000, "ms");
    report("10,000 rules: the Rules window open and shown", QStringLiteral("window"), 2000, "ms");
    report("10,000 rules: read alone", QStringLiteral("manyread"), 2000, "ms");
    return met ? 0 : 1;
}
