// ondrel-rules as a user runs it: a child process on real files.
#include "rules/RulesExport.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Outcome
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Outcome rulesCommand(const QStringList &arguments)
{
    QProcess program;
    program.start(QStringLiteral(ONDREL_RULES_PATH), arguments);
    if (!program.waitForFinished(60000))
        return {};
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            program.readAllStandardOutput(), program.readAllStandardError()};
}

const QByteArray weatherRules = "% covers 4 positive and 0 negative training examples\r\n"
                                "play(X)=.yes\r\n :- outlook(X)=.overcast.\r\n"
                                "play(X)=.no\r\n :- temperature(X) in -5..3.\r\n";

} // namespace

class TestRulesCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void badUsage_data();
    void badUsage();
    void csvAndJson();
    void unreadableStatementsAreNamed();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString ruleFile;
    QString dataFile;
};

void TestRulesCli::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    ruleFile = dir->filePath(QStringLiteral("weather.rul"));
    dataFile = dir->filePath(QStringLiteral("weather.dat"));
    writeTestFile(ruleFile, weatherRules);
    QVERIFY(QFile::copy(QStringLiteral(ONDREL_EXAMPLES_DIR "/weather-numeric.dat"), dataFile));
}

void TestRulesCli::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no files") << QStringList{};
    QTest::newRow("one file") << QStringList{"a.rul"};
    QTest::newRow("three files") << QStringList{"a.rul", "a.dat", "b.dat"};
    QTest::newRow("unknown option") << QStringList{"--tset", "b.dat", "a.rul", "a.dat"};
    QTest::newRow("both forms") << QStringList{"--json", "--csv", "a.rul", "a.dat"};
    QTest::newRow("test without its file") << QStringList{"a.rul", "a.dat", "--test"};
}

void TestRulesCli::badUsage()
{
    QFETCH(QStringList, arguments);
    const Outcome outcome = rulesCommand(arguments);
    QCOMPARE(outcome.code, 2);
    QVERIFY(outcome.out.isEmpty());
    QVERIFY(outcome.err.contains("Try 'ondrel-rules --help'."));
}

// The same table as the window exports, and JSON of the documented format.
void TestRulesCli::csvAndJson()
{
    const Outcome csv = rulesCommand({ruleFile, dataFile, QStringLiteral("--test"), dataFile});
    QCOMPARE(csv.code, 0);
    QVERIFY(csv.err.isEmpty());
    rules::RuleSetEvaluation evaluation =
        rules::RuleSetEvaluation::fromFile(ruleFile.toStdString());
    evaluation.evaluate(rules::DataRole::Training, dataFile.toStdString());
    evaluation.evaluate(rules::DataRole::Testing, dataFile.toStdString());
    QCOMPARE(csv.out, RulesExport::toCsv(evaluation));
    // A cell that starts with "-" is kept from a spreadsheet's formulas.
    QVERIFY(csv.out.contains(",'-5 ≤ temperature ≤ 3,"));
    QVERIFY(csv.out.startsWith("concept,rule,line,conditions,literals,training positives,"));

    const Outcome json = rulesCommand({QStringLiteral("--json"), ruleFile, dataFile});
    QCOMPARE(json.code, 0);
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(root.value("format").toString(), QStringLiteral("ondrel-rules"));
    QCOMPARE(root.value("version").toInt(), 1);
    QVERIFY(root.value("testingFile").isNull());
    const QJsonObject first = root.value("rules").toArray().first().toObject();
    QCOMPARE(first.value("rule").toString(),
             QStringLiteral("play(X)=.yes :- outlook(X)=.overcast."));
    QCOMPARE(first.value("stated").toObject().value("positives").toInt(), 4);
    QCOMPARE(first.value("training").toObject().value("positives").toInt(), 4);
    QVERIFY(!root.value("rules").toArray().at(1).toObject().contains("stated"));

    QCOMPARE(rulesCommand({QStringLiteral("--version")}).out, QByteArray("ondrel-rules 2.1\n"));
    QVERIFY(rulesCommand({QStringLiteral("--help")}).out.contains("--test <FILE>"));
}

// The rules that can be read are written; the others are named with their line, control
// characters escaped, and the exit status says so.
void TestRulesCli::unreadableStatementsAreNamed()
{
    writeTestFile(ruleFile, weatherRules + "play(X)=.no\r\n :- outlook(X)=.sunny.\x1b[2J\r\n");
    const Outcome outcome = rulesCommand({ruleFile, dataFile});
    QCOMPARE(outcome.code, 1);
    QCOMPARE(outcome.out.count('\n'), 3);
    QVERIFY2(outcome.err.startsWith("ondrel-rules: " + ruleFile.toUtf8() + ":6: "),
             outcome.err.constData());
    QVERIFY(!outcome.err.contains('\x1b'));
    QVERIFY(outcome.err.contains("\\x1b"));

    const Outcome missing = rulesCommand({ruleFile, dir->filePath(QStringLiteral("none.dat"))});
    QCOMPARE(missing.code, 1);
    QVERIFY(missing.out.isEmpty());
    QVERIFY(missing.err.contains("cannot open the file"));
}

QTEST_GUILESS_MAIN(TestRulesCli)
#include "tst_rulescli.moc"
