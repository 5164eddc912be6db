// ondrel-rules as a user runs it: a child process on real files.
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/NativeCommand.h"
#include "rules/RulesExport.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct Outcome
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The arguments reach the program as the system's bytes, a name's byte that is not UTF-8 too.
Outcome rulesCommand(const QStringList &arguments)
{
    const auto command =
        std::make_shared<NativeCommand>(QStringLiteral(ONDREL_RULES_PATH), arguments, QString());
    QProcess program;
    program.setChildProcessModifier([command] { command->executeInChild(); });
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
    void cleanup();
    void badUsage_data();
    void badUsage();
    void csvAndJson();
    void unreadableStatementsAreNamed();
    void fileNamesKeepTheirBytes_data();
    void fileNamesKeepTheirBytes();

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

void TestRulesCli::cleanup()
{
    removeTree(dir->path()); // names that are not UTF-8 included
}

void TestRulesCli::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("no files") << QStringList{}
                              << QByteArray("a rule file and a data file are needed");
    QTest::newRow("one file") << QStringList{"a.rul"}
                              << QByteArray("a rule file and a data file are needed");
    QTest::newRow("three files") << QStringList{"a.rul", "a.dat", "b.dat"}
                                 << QByteArray("a rule file and a data file are needed");
    QTest::newRow("unknown option")
        << QStringList{"--tset", "b.dat", "a.rul", "a.dat"} << QByteArray("Unknown option 'tset'.");
    QTest::newRow("unknown option with controls")
        << QStringList{"--x\x1b]0;t\x07", "a.rul", "a.dat"}
        << QByteArray("Unknown option 'x\\x1b]0;t\\x07'.");
    QTest::newRow("both forms") << QStringList{"--json", "--csv", "a.rul", "a.dat"}
                                << QByteArray("--json and --csv exclude each other");
    QTest::newRow("test without its file")
        << QStringList{"a.rul", "a.dat", "--test"} << QByteArray("Missing value after '--test'.");
}

void TestRulesCli::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, said);
    const Outcome outcome = rulesCommand(arguments);
    QCOMPARE(outcome.code, 2);
    QVERIFY(outcome.out.isEmpty());
    QVERIFY(outcome.err.contains("Try 'ondrel-rules --help'."));
    QCOMPARE(outcome.err, "ondrel-rules: " + said + "\nTry 'ondrel-rules --help'.\n");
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

// A rule file's name is any string of bytes: the file is opened by them, and they are said as
// they are but for the control characters.
void TestRulesCli::fileNamesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.rul") << QByteArray("caf\xe9.rul");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9.rul") << QByteArray("caf\xc3\xa9.rul");
    QTest::newRow("controls") << QByteArray("a\x1b[2J\xc2\x9b\n.rul")
                              << QByteArray("a\\x1b[2J\\x9b\\x0a.rul");
}

void TestRulesCli::fileNamesKeepTheirBytes()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, said);
    const QByteArray folder = FileName::toNative(dir->path()) + '/';
    QVERIFY(FileIo::writeFile(FileName::fromNative(folder + name),
                              weatherRules + "play(X)=.no\r\n :- outlook(X)=.sunny.\x7f\r\n"));

    const Outcome outcome = rulesCommand({FileName::fromNative(folder + name), dataFile});
    QCOMPARE(outcome.code, 1);
    QCOMPARE(outcome.out.count('\n'), 3);
    QCOMPARE(outcome.err, "ondrel-rules: " + folder + said +
                              ":6: unexpected text \"\\x7f\" after the statement at column 34\n");

    const Outcome missing = rulesCommand({ruleFile, FileName::fromNative(folder + "none-" + name)});
    QCOMPARE(missing.code, 1);
    QVERIFY2(missing.err.contains(folder + "none-" + said), missing.err.constData());
}

QTEST_GUILESS_MAIN(TestRulesCli)
#include "tst_rulescli.moc"
