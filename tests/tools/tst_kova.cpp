// KOVA against a real listening socket on 127.0.0.1, with real files in temporary directories.
#include "tools/ToolFixtures.h"
#include "tools/ToolProcess.h"

#include <algorithm>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace ToolFixtures;

class TestKova : public QObject
{
    Q_OBJECT

private:
    static ToolOutcome kova(const QStringList &command, const QString &dir)
    {
        return ToolProcess::run(kovaPath(), command, dir);
    }
    // KOVA's accuracy on data (a path without ".dat") with the rules learned from rules; -1 when
    // the recognition fails or reports none.
    static double recognitionAccuracy(const QString &data, const QString &rules,
                                      const QString &descriptor, const QString &dir)
    {
        if (kova({QStringLiteral("recognum"), data, rules}, dir).exitCode != 0)
            return -1;
        const QRegularExpressionMatch accuracy =
            QRegularExpression("Accuracy for " + descriptor +
                               QStringLiteral("\\(X\\): ([0-9.]+) %"))
                .match(QString::fromLatin1(readFile(data + ".rec")));
        return accuracy.hasMatch() ? accuracy.captured(1).toDouble() : -1;
    }
    // The recognition report of data with rules (paths without extensions); empty when the
    // recognition fails.
    static QByteArray recognitionReport(const QString &data, const QString &rules,
                                        const QTemporaryDir &dir)
    {
        if (kova({QStringLiteral("recognum"), data, rules}, dir.path()).exitCode != 0)
            return {};
        return readFile(data + ".rec");
    }
    // A sample that ships with consistent(0), copied into dir; empty when it is not one.
    static QString noisySample(const QString &file, const QString &dir)
    {
        const QString base = copyExample(file, dir);
        return readFile(base + ".dat").contains("consistent(0).") ? base : QString();
    }
    static QByteArray withParameter(const QByteArray &text, const QByteArray &statement)
    {
        QByteArray result = text;
        result.insert(result.indexOf("\nobject(") + 1, statement + "\r\n");
        return result;
    }
    static QByteArray withLineReplaced(const QByteArray &text, int lineNumber,
                                       const QByteArray &line)
    {
        QList<QByteArray> lines = text.split('\n');
        lines[lineNumber - 1] = line + '\r';
        return lines.join('\n');
    }

    // Objects whose class follows a known rule, with every flipEvery-th label flipped
    // (0: none): yes exactly when a1 is v0 and a2 is v1 (nominal), or when x <= 50 (numeric).
    static QByteArray generatedData(bool numeric, int flipEvery, const QByteArray &consistent)
    {
        QByteArray text = "concept_list([class(X)=.yes,class(X)=.no]).\r\n\r\n";
        for (int a = 1; a <= 6; ++a)
            text += "descriptor(a" + QByteArray::number(a) + "(X), object, nominal).\r\n";
        text += "descriptor(x(X), object, numeric).\r\n\r\n";
        text += "best_lef([[perneg,min,0.05],[poscov,max,0.0],[numlet,min,0.0]]).\r\n"
                "ps_lef([[poscov,max,0.5],[perneg,min,0.0]]).\r\n\r\n";
        text += "maxstar(5).\r\nconsistent(" + consistent + ").\r\nmax_ps(20).\r\n\r\n";
        text += "verbosity(off,off,on,off,off).\r\n\r\n";
        // A fixed start makes every call draw the same objects. Flipping a label draws no number,
        // so calls that differ only in flipEvery give the same facts with different labels, which
        // lets a test learn from noisy labels and measure on the clean ones.
        quint32 state = 12345;
        for (int i = 1; i <= 600; ++i) {
            const QByteArray id = "g" + QByteArray::number(i);
            QByteArray facts;
            int values[6];
            for (int a = 0; a < 6; ++a) {
                // A linear congruential step, in which the unsigned product wraps at 2^32. Its low
                // bits repeat after short periods, so the upper half is used. The first step gives
                // 3554416254, whose upper half is 54236; 54236 % 3 is 2, so g1 gets a1(g1)=.v2.
                state = state * 1103515245u + 12345u;
                values[a] = int((state >> 16) % 3);
                facts += "a" + QByteArray::number(a + 1) + "(" + id + ")=.v" +
                         QByteArray::number(values[a]) + ",";
            }
            state = state * 1103515245u + 12345u;
            const int x = int((state >> 16) % 100);
            facts += "x(" + id + ")=." + QByteArray::number(x) + ",";
            // values[0] is a1 and values[1] is a2. The nominal rule holds for about one object in
            // nine; the numeric one holds for x from 0 to 50, 51 of the 100 possible values.
            bool yes = numeric ? x <= 50 : values[0] == 0 && values[1] == 1;
            // With flipEvery 10 this changes g10, g20 and so on, 60 of the 600 labels.
            if (flipEvery > 0 && i % flipEvery == 0)
                yes = !yes;
            text += "object(" + id + ",[" + facts + "class(" + id + ")=." + (yes ? "yes" : "no") +
                    "]).\r\n";
        }
        return text;
    }

    // Objects of 20 nominal attributes whose class follows a known rule set, with every
    // flipEvery-th label changed to another class (0: none). Disjoint: 3 values each, a and b
    // in regions apart. Complement: 2, 3, 4, 5, 2, ... values, b only where a does not hold,
    // and c where neither does.
    static QByteArray threeClassData(int objects, int flipEvery, const QByteArray &consistent,
                                     quint32 seed, bool complement = false)
    {
        QByteArray text = "concept_list([class(X)=.a,class(X)=.b,class(X)=.c]).\r\n\r\n";
        for (int a = 1; a <= 20; ++a)
            text += "descriptor(a" + QByteArray::number(a) + "(X), object, nominal).\r\n";
        text += "\r\nbest_lef([[perneg,min,0.05],[poscov,max,0.0],[numlet,min,0.0]]).\r\n"
                "ps_lef([[poscov,max,0.5],[perneg,min,0.0]]).\r\n\r\n";
        text += "maxstar(5).\r\nconsistent(" + consistent + ").\r\nmax_ps(20).\r\n\r\n";
        text += "verbosity(off,off,on,off,off).\r\n\r\n";
        quint32 state = seed;
        auto next = [&state](int range) {
            state = state * 1103515245u + 12345u;
            return int((state >> 16) % quint32(range));
        };
        for (int i = 1; i <= objects; ++i) {
            const QByteArray id = "g" + QByteArray::number(i);
            QByteArray facts;
            int v[20];
            for (int a = 0; a < 20; ++a) {
                v[a] = next(complement ? 2 + a % 4 : 3);
                facts += "a" + QByteArray::number(a + 1) + "(" + id + ")=.v" +
                         QByteArray::number(v[a]) + ",";
            }
            int label = 2;
            if (complement ? (v[0] == 1 && v[1] == 2) || (v[2] == 0 && v[3] == 1 && v[4] == 1)
                           : (v[0] == 0 && v[1] == 0) || (v[0] == 1 && v[2] == 2))
                label = 0;
            else if (complement ? (v[5] == 2 && v[6] == 0) || (v[7] == 1 && v[8] == 1)
                                : (v[0] == 2 && v[3] == 1) || (v[0] == 0 && v[1] == 1 && v[4] == 0))
                label = 1;
            if (flipEvery > 0 && i % flipEvery == 0)
                label = (label + 1 + next(2)) % 3;
            text +=
                "object(" + id + ",[" + facts + "class(" + id + ")=." + "abc"[label] + "]).\r\n";
        }
        return text;
    }

    // Objects of three numeric attributes of the integers 0 to 99, with every flipEvery-th
    // label flipped (0: none): yes when x >= 75 or y >= 80, z is no part of it.
    static QByteArray thresholdData(int objects, int flipEvery, quint32 seed)
    {
        QByteArray text = "concept_list([class(X)=.yes,class(X)=.no]).\r\n\r\n";
        for (const char *name : {"x", "y", "z"})
            text += QByteArray("descriptor(") + name + "(X), object, numeric).\r\n";
        text += "\r\nbest_lef([[perneg,min,0.05],[poscov,max,0.0],[numlet,min,0.0]]).\r\n"
                "ps_lef([[poscov,max,0.5],[perneg,min,0.0]]).\r\n\r\n"
                "maxstar(5).\r\nconsistent(0).\r\nmax_ps(20).\r\n\r\n"
                "verbosity(off,off,on,off,off).\r\n\r\n";
        quint32 state = seed;
        auto next = [&state] {
            state = state * 1103515245u + 12345u;
            return int((state >> 16) % 100u);
        };
        for (int i = 1; i <= objects; ++i) {
            const QByteArray id = "g" + QByteArray::number(i);
            const int x = next();
            const int y = next();
            const int z = next();
            bool yes = x >= 75 || y >= 80;
            if (flipEvery > 0 && i % flipEvery == 0)
                yes = !yes;
            text += "object(" + id + ",[x(" + id + ")=." + QByteArray::number(x) + ",y(" + id +
                    ")=." + QByteArray::number(y) + ",z(" + id + ")=." + QByteArray::number(z) +
                    ",class(" + id + ")=." + (yes ? "yes" : "no") + "]).\r\n";
        }
        return text;
    }

    // Objects of six nominal attributes of three values, a nominal attribute w of wideValues
    // values (0: none) and a numeric x of numericValues integer values, all the same when 1,
    // with a1 and x left out of every missingEvery-th object (0: none) and every 13th label
    // flipped: yes when a1 is v0 and x is in the lower half, or w is w3, or a2 is v1 and a3 v2.
    static QByteArray countedData(int objects, int wideValues, int numericValues, int missingEvery)
    {
        QByteArray text = "concept_list([class(X)=.yes,class(X)=.no]).\r\n\r\n";
        for (int a = 1; a <= 6; ++a)
            text += "descriptor(a" + QByteArray::number(a) + "(X), object, nominal).\r\n";
        if (wideValues > 0)
            text += "descriptor(w(X), object, nominal).\r\n";
        text += "descriptor(x(X), object, numeric).\r\n\r\n";
        text += "best_lef([[perneg,min,0.05],[poscov,max,0.0],[numlet,min,0.0]]).\r\n"
                "ps_lef([[poscov,max,0.5],[perneg,min,0.0]]).\r\n\r\n";
        text += "maxstar(5).\r\nconsistent(1).\r\nmax_ps(20).\r\n\r\n";
        text += "verbosity(off,off,on,off,off).\r\n\r\n";
        quint32 state = 4711;
        auto next = [&state](int range) {
            state = state * 1103515245u + 12345u;
            return int((state >> 16) % quint32(range));
        };
        for (int i = 1; i <= objects; ++i) {
            const QByteArray id = "g" + QByteArray::number(i);
            const bool missing = missingEvery > 0 && i % missingEvery == 0;
            QByteArray facts;
            int v[6];
            for (int a = 0; a < 6; ++a) {
                // The value is drawn even when the fact is left out, so missingEvery does not
                // shift the numbers of the other facts. Only a1, where a is 0, can be missing in
                // this loop.
                v[a] = next(3);
                if (a > 0 || !missing)
                    facts += "a" + QByteArray::number(a + 1) + "(" + id + ")=.v" +
                             QByteArray::number(v[a]) + ",";
            }
            // Without wide values nothing is drawn and w stays -1, so no fact is written and the
            // test for w3 below cannot hold.
            const int w = wideValues > 0 ? next(wideValues) : -1;
            if (w >= 0)
                facts += "w(" + id + ")=.w" + QByteArray::number(w) + ",";
            // With numericValues 1 the remainder is 0 for each object, which gives a descriptor
            // that separates nothing.
            const int x = next(numericValues);
            if (!missing)
                facts += "x(" + id + ")=." + QByteArray::number(x) + ",";
            // The a1 and x rule is skipped where those facts are missing, so no label rests on a
            // value the file does not show. The lower half is x from 0 to 2 for 6 values and from
            // 0 to 24 for 50; with a single value, x = 0 counts as lower too.
            bool yes = (!missing && v[0] == 0 && 2 * x < numericValues) || w == 3 ||
                       (v[1] == 1 && v[2] == 2);
            if (i % 13 == 0)
                yes = !yes;
            text += "object(" + id + ",[" + facts + "class(" + id + ")=." + (yes ? "yes" : "no") +
                    "]).\r\n";
        }
        return text;
    }

    // Objects of 26 nominal attributes of three values, yes when a1 and a2 are v0 (a ninth of
    // them) or when one of four runs of five attributes holds its values (a 243rd each).
    static QByteArray smallGroupsData(int objects, quint32 seed)
    {
        QByteArray text = "concept_list([class(X)=.yes,class(X)=.no]).\r\n\r\n";
        for (int a = 1; a <= 26; ++a)
            text += "descriptor(a" + QByteArray::number(a) + "(X), object, nominal).\r\n";
        text += "\r\nbest_lef([[perneg,min,0.05],[poscov,max,0.0],[numlet,min,0.0]]).\r\n"
                "ps_lef([[poscov,max,0.5],[perneg,min,0.0]]).\r\n\r\n"
                "maxstar(5).\r\nconsistent(0).\r\nmax_ps(20).\r\n\r\n"
                "verbosity(off,off,on,off,off).\r\n\r\n";
        quint32 state = seed;
        for (int i = 1; i <= objects; ++i) {
            const QByteArray id = "g" + QByteArray::number(i);
            QByteArray facts;
            int v[26];
            for (int a = 0; a < 26; ++a) {
                state = state * 1103515245u + 12345u;
                v[a] = int((state >> 16) % 3u);
                facts += "a" + QByteArray::number(a + 1) + "(" + id + ")=.v" +
                         QByteArray::number(v[a]) + ",";
            }
            bool yes = v[0] == 0 && v[1] == 0;
            for (const QStringList &group : smallGroups()) {
                yes = yes || std::all_of(group.begin(), group.end(), [&](const QString &c) {
                          const int a = c.mid(1, c.indexOf('(') - 1).toInt() - 1;
                          return v[a] == c.back().digitValue();
                      });
            }
            text += "object(" + id + ",[" + facts + "class(" + id + ")=." + (yes ? "yes" : "no") +
                    "]).\r\n";
        }
        return text;
    }
    // The conditions of the four small groups of smallGroupsData, sorted: a3 to a7, a8 to a12,
    // a13 to a17 and a18 to a22, group g's j-th attribute holding v((g + j) mod 3).
    static QList<QStringList> smallGroups()
    {
        QList<QStringList> groups;
        for (int g = 0; g < 4; ++g) {
            QStringList group;
            for (int j = 0; j < 5; ++j)
                group << QStringLiteral("a%1(X)=.v%2").arg(3 + 5 * g + j).arg((g + j) % 3);
            group.sort();
            groups << group;
        }
        return groups;
    }

private slots:
    void versionAndInfo_data();
    void versionAndInfo();
    void usageErrors_data();
    void usageErrors();
    void usageErrorWhileListenedFor();
    void lateListenerStillGetsTheText();
    void learningStreamsProgressAndWritesReports();
    void consistentRulesCoverNoNegative_data();
    void consistentRulesCoverNoNegative();
    void noisyLabelsDoNotBecomeRules_data();
    void noisyLabelsDoNotBecomeRules();
    void samplesWithExactRulesLearnFewRules_data();
    void samplesWithExactRulesLearnFewRules();
    void searchCountsMatchTheData_data();
    void searchCountsMatchTheData();
    void smallFileLearnsEveryConcept();
    void costlyRulesAreLeftOut_data();
    void costlyRulesAreLeftOut();
    void knownRulesAreLearned_data();
    void knownRulesAreLearned();
    void thresholdsAreLearnedOpen_data();
    void thresholdsAreLearnedOpen();
    void smallGroupsOfAConceptAreLearned();
    void faultsFarIntoALargeFile_data();
    void faultsFarIntoALargeFile();
    void bkAmongTheObjectsHoldsInEveryObject();
    void relationDescriptorBringsInAPart();
    void nearMatchMustBeatTheFallbackOnWhatRulesLeave_data();
    void nearMatchMustBeatTheFallbackOnWhatRulesLeave();
    void nearMatchMissedByLeastDecides();
    void startingAssertionsSeedTheSearch_data();
    void startingAssertionsSeedTheSearch();
    void verbosityChoosesWhatIsShown_data();
    void verbosityChoosesWhatIsShown();
    void badInput_data();
    void badInput();
};

void TestKova::versionAndInfo_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("version") << "version" << QStringList{QStringLiteral("KOVA 1.0")};
    // The words to be found in the info text: names of criteria and the two parameters with their
    // values. Their order in the text is left open.
    QTest::newRow("info") << "info"
                          << QStringList{"cost",       "domain",       "negcov",  "numlet",
                                         "perneg",     "poscov",       "posiniz", "range",
                                         "maxstar(5)", "consistent(1)"};
}

void TestKova::versionAndInfo()
{
    QFETCH(QString, word);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const ToolOutcome outcome = kova({word}, dir.path());
    QVERIFY(outcome.connected);
    QCOMPARE(outcome.exitCode, 0);
    if (word == QLatin1String("version"))
        QCOMPARE(outcome.text, expected.first().toLatin1()); // the whole text is the version
    for (const QString &part : expected)
        QVERIFY2(outcome.text.contains(part.toLatin1()), qPrintable(part));
}

void TestKova::usageErrors_data()
{
    // The complete argument list after the program name. The port may be left out, so some rows
    // test the commands without one and others put an unusable port in its place.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("no server word") << QStringList{"version"};
    QTest::newRow("no command") << QStringList{"server"};
    QTest::newRow("unknown command") << QStringList{"server", "teach", "weather"};
    QTest::newRow("learn without data") << QStringList{"server", "learn"};
    QTest::newRow("learn with two files") << QStringList{"server", "2703", "learn", "a", "b"};
    QTest::newRow("recognum with one file") << QStringList{"server", "recognum", "a"};
    QTest::newRow("extra word") << QStringList{"server", "version", "now"};
    QTest::newRow("port zero") << QStringList{"server", "0", "version"};
    QTest::newRow("negative port") << QStringList{"server", "-5", "version"};
    QTest::newRow("port too large") << QStringList{"server", "70000", "version"};
}

void TestKova::usageErrors()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    // Port 0 means that nothing listens, so the message has to come from the arguments alone and
    // is looked for on standard error. The list is passed as it stands, since kova() would add the
    // missing words.
    const ToolOutcome outcome = ToolProcess::runWithArguments(kovaPath(), arguments, 0, dir.path());
    QVERIFY(!outcome.crashed);
    QVERIFY(outcome.exitCode != 0);
    QVERIFY(outcome.errorOutput.contains("usage: kova.exe server [PORT]"));
}

void TestKova::usageErrorWhileListenedFor()
{
    // Someone listens on the port given, yet a command KOVA does not know never connects.
    QTemporaryDir dir;
    const ToolOutcome outcome =
        kova({QStringLiteral("teach"), QStringLiteral("weather")}, dir.path());
    // runAgainst stops waiting once the process has exited, so this does not have to sit out a
    // time limit.
    QVERIFY(!outcome.connected);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY(outcome.errorOutput.contains("usage: kova.exe server [PORT]"));
}

void TestKova::lateListenerStillGetsTheText()
{
    // The tool starts before anyone listens, as when the front end is slow to open its port.
    quint16 port = 0;
    {
        // Finds a free port and gives it up again: the probe closes at the end of the block, so
        // nothing listens there when KOVA starts.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QProcess process;
    process.start(kovaPath(),
                  {QStringLiteral("server"), QString::number(port), QStringLiteral("version")});
    QVERIFY(process.waitForStarted());
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, port));
    // Succeeds only if KOVA is still trying to connect after its start, when the port opens late.
    QVERIFY(server.waitForNewConnection(15000));
    QTcpSocket *socket = server.nextPendingConnection();
    QByteArray text;
    // waitForReadyRead also returns false when the peer closes, so the read after the loop
    // collects what arrived together with the close.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->waitForReadyRead(15000))
        text += socket->readAll();
    text += socket->readAll();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(text, QByteArray("KOVA 1.0"));
}

void TestKova::learningStreamsProgressAndWritesReports()
{
    QTemporaryDir dir;
    const QString base = copyExample(QStringLiteral("weather.dat"), dir.path());
    const ToolOutcome outcome = kova({QStringLiteral("learn"), base}, dir.path());
    QVERIFY(outcome.connected);
    QCOMPARE(outcome.exitCode, 0);

    // Progress lines of each concept come before the concept is reported as learned.
    const QString text = QString::fromLatin1(outcome.text);
    // The outer brackets belong to the raw string, so the two groups are the number covered and
    // the total: "9/9 positive ex" gives 9 and 9.
    static const QRegularExpression progress(QStringLiteral(R"((\d+)/(\d+) positive ex)"));
    qsizetype from = 0;
    for (const char *target : {"play(X)=.yes", "play(X)=.no"}) {
        // The search begins where the previous concept was reported, so the concepts must come in
        // this order and the second needs progress lines of its own between the two reports.
        const qsizetype learned =
            text.indexOf(QStringLiteral("Learned concept: ") + QLatin1String(target), from);
        QVERIFY2(learned > 0, target);
        const auto match = progress.match(text.mid(from, learned - from));
        QVERIFY2(match.hasMatch(), target);
        QVERIFY(match.captured(1).toInt() <= match.captured(2).toInt());
        from = learned;
    }
    QCOMPARE(text.count(QStringLiteral("Learned concept:")), 2);
    // The sample has 9 objects with yes and 5 with no, 14 in all, and each concept must end up
    // fully covered.
    QVERIFY(text.contains(QStringLiteral("9/9 positive examples covered")));
    QVERIFY(text.contains(QStringLiteral("5/5 positive examples covered")));

    const QByteArray report = readFile(base + ".out");
    // The closing words must stand within the last 1000 bytes: finding them earlier in the report
    // would not show that it was written to its end.
    QVERIFY(report.right(1000).contains("End of the learning process"));
    const QList<Rule> rules = readRules(readFile(base + ".rul"));
    QVERIFY(!rules.isEmpty());
    for (const Rule &rule : rules)
        QVERIFY(rule.descriptor == QLatin1String("play"));
    // Checks the layout on disk, with the head on one line and the body after a CR LF and " :- ".
    QVERIFY(readFile(base + ".rul").contains("play(X)=.yes\r\n :- "));
    QVERIFY(leftoverTemporaries(dir.path()).isEmpty());
}

void TestKova::consistentRulesCoverNoNegative_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("descriptor");
    QTest::newRow("weather") << "weather.dat"
                             << "play";
    QTest::newRow("numeric ranges") << "weather-numeric.dat"
                                    << "play";
    // These two ship with consistent(0); the test switches them to consistent(1).
    QTest::newRow("three classes") << "contact-lenses.dat"
                                   << "contact_lenses";
    QTest::newRow("numeric, three classes") << "iris.dat"
                                            << "class";
}

void TestKova::consistentRulesCoverNoNegative()
{
    QFETCH(QString, file);
    QFETCH(QString, descriptor);
    QTemporaryDir dir;
    const QString base = copyExample(file, dir.path());
    QByteArray data = readFile(base + ".dat");
    // Changes nothing in the samples that already have consistent(1). The check further down makes
    // sure the value is in the file whichever way it got there.
    data.replace("consistent(0).", "consistent(1).");
    QVERIFY(writeFile(base + ".dat", data));
    QVERIFY(data.contains("consistent(1)."));
    QCOMPARE(kova({QStringLiteral("learn"), base}, dir.path()).exitCode, 0);

    const QList<DataObject> objects = readObjects(readFile(base + ".dat"));
    const QByteArray ruleText = readFile(base + ".rul");
    const QList<Rule> rules = readRules(ruleText);
    QVERIFY(!rules.isEmpty());
    // A cut between 1.6 and 1.8 reads 1.7, not the 1.7000000000000002 of the sum's rounding.
    QVERIFY2(!QRegularExpression(QStringLiteral("\\d\\.\\d{6}"))
                  .match(QString::fromLatin1(ruleText))
                  .hasMatch(),
             ruleText.constData());
    // Two demands at once: a rule that covers an object must be of the object's own class, so no
    // rule covers a negative, and at least one rule must cover it, so no example is left out.
    for (const DataObject &object : objects) {
        bool coveredByOwnClass = false;
        for (const Rule &rule : rules) {
            if (!covers(rule, object))
                continue;
            QVERIFY2(object.facts.value(descriptor) == rule.value,
                     qPrintable(object.id + " covered by a rule for " + rule.value));
            coveredByOwnClass = true;
        }
        QVERIFY2(coveredByOwnClass, qPrintable(object.id));
    }

    // The rules are applied to the very objects they were learned from. Since the loop above found
    // each covered by its own class alone, anything below 100 % would mean that recognition reads
    // the rules differently from covers().
    const ToolOutcome recognition = kova({QStringLiteral("recognum"), base, base}, dir.path());
    QCOMPARE(recognition.exitCode, 0);
    const QByteArray rec = readFile(base + ".rec");
    QVERIFY(rec.contains("Accuracy for " + descriptor.toLatin1() + "(X): 100.00 %"));
    QVERIFY(rec.right(1000).contains("End of recognition process"));
    QVERIFY(!rec.contains("false positives 1"));
}

void TestKova::samplesWithExactRulesLearnFewRules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("descriptor");
    // The limit for the conditions of all rules together, not of one rule.
    QTest::addColumn<int>("mostConditions");
    QTest::newRow("contact lenses") << "contact-lenses.dat"
                                    << "contact_lenses" << 5;
    QTest::newRow("iris") << "iris.dat"
                          << "class" << 6;
}

// With consistent(0) these learn a short rule or two per value, none of them a special case of
// another rule of its value.
void TestKova::samplesWithExactRulesLearnFewRules()
{
    QFETCH(QString, file);
    QFETCH(QString, descriptor);
    QFETCH(int, mostConditions);
    QTemporaryDir dir;
    const QString base = noisySample(file, dir.path());
    QVERIFY(!base.isEmpty());
    QCOMPARE(kova({QStringLiteral("learn"), base}, dir.path()).exitCode, 0);
    const QByteArray ruleText = readFile(base + ".rul");
    const QList<Rule> rules = readRules(ruleText);
    const QList<DataObject> objects = readObjects(readFile(base + ".dat"));
    qsizetype conditions = 0;
    QSet<QString> values;
    for (const Rule &rule : rules) {
        conditions += rule.conditions.size();
        values.insert(rule.value);
        for (const Rule &other : rules) {
            // Rules are told apart by address, so two equal rules still count as two and are
            // caught below as special cases of one another.
            if (&other == &rule || other.value != rule.value)
                continue;
            // True when each object that rule covers is covered by other as well. It is judged on
            // the objects and not on the conditions, so a rule that is narrower in effect is found
            // however it is worded.
            const bool within = std::all_of(objects.begin(), objects.end(), [&](const auto &o) {
                return !covers(rule, o) || covers(other, o);
            });
            QVERIFY2(!within, ruleText.constData());
        }
    }
    // At least one rule for each of the three class values; a concept without rules would also
    // keep the number of conditions low.
    QCOMPARE(values.size(), 3);
    QVERIFY2(conditions <= mostConditions, ruleText.constData());
    // 87.5 % is 21 of the 24 contact lens objects. With consistent(0) a few examples may be
    // misjudged in return for short rules.
    QVERIFY(recognitionAccuracy(base, base, descriptor, dir.path()) >= 87.5);
}

// 21 objects in the order of a fold Weka drew: one held-out positive cannot tell a rule from
// noise, and no concept is lost for it. The three objects left out are recognised by the rules.
void TestKova::smallFileLearnsEveryConcept()
{
    QTemporaryDir dir;
    const QString base = copyExample(QStringLiteral("contact-lenses.dat"), dir.path());
    const QByteArray text = readFile(base + ".dat");
    QByteArray training = parameterPart(text);
    // Both files start with the same parameter part, so left.dat is a complete data file as well.
    QByteArray testing = training;
    QHash<QByteArray, QByteArray> lines;
    for (const QByteArray &line : text.mid(training.size()).split('\n')) {
        // "object(" has 7 characters, so for "object(p12,[" the comma is at 10 and mid(7, 3) gives
        // "p12". The line keeps its CR and gets back the LF that the split took.
        if (line.startsWith("object("))
            lines.insert(line.mid(7, line.indexOf(',') - 7), line + '\n');
    }
    // The order counts: the lines go into the training file in this sequence, which is not that of
    // the sample.
    for (const char *id :
         {"p12", "p23", "p6",  "p8",  "p11", "p2", "p20", "p19", "p10", "p5", "p16",
          "p17", "p7",  "p21", "p15", "p9",  "p1", "p24", "p18", "p13", "p14"})
        training += lines.value(id);
    for (const char *id : {"p3", "p4", "p22"})
        testing += lines.value(id);
    QVERIFY(writeFile(base + ".dat", training));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("left.dat")), testing));
    // An identifier missing from the sample would add empty bytes without any error; the count of
    // 21 shows that all were found.
    QCOMPARE(readObjects(training).size(), 21);
    QCOMPARE(kova({QStringLiteral("learn"), base}, dir.path()).exitCode, 0);
    const QByteArray ruleText = readFile(base + ".rul");
    QSet<QString> values;
    for (const Rule &rule : readRules(ruleText))
        values.insert(rule.value);
    QVERIFY2(values.size() == 3, ruleText.constData());
    // Data and rules have different names here, so the report is left.rec and not the one beside
    // the training file.
    QCOMPARE(
        kova({QStringLiteral("recognum"), dir.filePath(QStringLiteral("left")), base}, dir.path())
            .exitCode,
        0);
    // Three objects are recognised, so a single mistake would bring this down to 66.67 %.
    QVERIFY2(readFile(dir.filePath(QStringLiteral("left.rec")))
                 .contains("Accuracy for contact_lenses(X): 100.00 %"),
             ruleText.constData());
}

void TestKova::costlyRulesAreLeftOut_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("descriptor");
    QTest::addColumn<int>("mostConditions");
    QTest::addColumn<double>("leastAccuracy");
    QTest::addColumn<int>("leaveOutEvery");
    QTest::addColumn<int>("leaveOutFrom");
    // Samples less some objects, where a late rule of the concept that is not the majority
    // adds too little; the accuracy is that on the whole sample.
    QTest::newRow("vote") << "vote.dat"
                          << "class" << 5 << 95.0 << 11 << 2;
    QTest::newRow("breast cancer") << "breast-cancer.dat"
                                   << "class" << 10 << 75.0 << 10 << 7;
}

// Rules that add a few positives for several conditions are left out; what the rule file and
// the stream say is covered is what the rules kept cover.
void TestKova::costlyRulesAreLeftOut()
{
    QFETCH(QString, file);
    QFETCH(QString, descriptor);
    QFETCH(int, mostConditions);
    QFETCH(double, leastAccuracy);
    QFETCH(int, leaveOutEvery);
    QFETCH(int, leaveOutFrom);
    QTemporaryDir dir;
    const QString whole = noisySample(file, dir.path());
    QVERIFY(!whole.isEmpty());
    const QByteArray wholeText = readFile(whole + ".dat");
    QByteArray text = parameterPart(wholeText);
    int index = 0;
    for (const QByteArray &line : wholeText.mid(text.size()).split('\n')) {
        if (line.startsWith("object(") && ++index % leaveOutEvery == leaveOutFrom)
            continue;
        text += line + '\n';
    }
    const QString base = dir.filePath(QStringLiteral("part"));
    QVERIFY(writeFile(base + ".dat", text.chopped(1)));
    const ToolOutcome learning = kova({QStringLiteral("learn"), base}, dir.path());
    QCOMPARE(learning.exitCode, 0);
    const QString stream = QString::fromLatin1(learning.text);
    QVERIFY(stream.contains(QStringLiteral("is left out: it takes more to state")));
    const QByteArray ruleText = readFile(base + ".rul");
    const QList<Rule> rules = readRules(ruleText);
    const QList<DataObject> objects = readObjects(readFile(base + ".dat"));
    qsizetype conditions = 0;
    for (const Rule &rule : rules)
        conditions += rule.conditions.size();
    QVERIFY2(conditions <= mostConditions, ruleText.constData());

    const QRegularExpression header(QStringLiteral(
        "% concept \\w+\\(X\\)=\\.([\\w-]+): (\\d+) rules, (\\d+) of (\\d+) positives covered"));
    int concepts = 0;
    for (auto it = header.globalMatch(QString::fromLatin1(ruleText)); it.hasNext(); ++concepts) {
        const QRegularExpressionMatch match = it.next();
        const QString value = match.captured(1);
        const auto own = [&](const Rule &rule) { return rule.value == value; };
        QCOMPARE(std::count_if(rules.begin(), rules.end(), own), match.captured(2).toLong());
        const long covered = std::count_if(objects.begin(), objects.end(), [&](const auto &o) {
            return o.facts.value(descriptor) == value &&
                   std::any_of(rules.begin(), rules.end(),
                               [&](const Rule &rule) { return own(rule) && covers(rule, o); });
        });
        QCOMPARE(covered, match.captured(3).toLong());
        // The concept's last progress line says the same.
        const qsizetype end = stream.indexOf("Learned concept: " + descriptor + "(X)=." + value);
        QVERIFY(end > 0);
        QRegularExpressionMatch progress;
        for (auto line = QRegularExpression(QStringLiteral("(\\d+)/\\d+ positive examples covered"))
                             .globalMatch(stream.left(end));
             line.hasNext();)
            progress = line.next();
        QVERIFY(progress.hasMatch());
        QCOMPARE(progress.captured(1).toLong(), covered);
    }
    QCOMPARE(concepts, 2);

    QVERIFY2(recognitionAccuracy(whole, base, descriptor, dir.path()) >= leastAccuracy,
             ruleText.constData());
}

void TestKova::noisyLabelsDoNotBecomeRules_data()
{
    QTest::addColumn<bool>("numeric");
    QTest::newRow("nominal") << false;
    QTest::newRow("numeric") << true;
}

void TestKova::noisyLabelsDoNotBecomeRules()
{
    QFETCH(bool, numeric);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("noisy"));
    // The two files hold the same 600 objects. In the first, every tenth label is flipped; the
    // second has the labels that the rule gives. Learning uses the first and accuracy is measured
    // on the second.
    QVERIFY(writeFile(base + ".dat", generatedData(numeric, 10, "0")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("clean.dat")), generatedData(numeric, 0, "0")));
    const ToolOutcome learning = kova({QStringLiteral("learn"), base}, dir.path());
    QCOMPARE(learning.exitCode, 0);
    // Where learning stops early, the stream still shows progress only in progress lines.
    const QString stream = QString::fromLatin1(learning.text);
    QVERIFY(stream.contains(QStringLiteral("no further rule is learned")));
    // Counts the words with numbers before them and then the words alone. Equal counts mean that
    // "positive ex" does not occur outside a progress line, where a reader of the stream could
    // mistake it for progress.
    int progressLines = 0;
    for (auto it = QRegularExpression(QStringLiteral("\\d+/\\d+ positive ex")).globalMatch(stream);
         it.hasNext(); it.next())
        ++progressLines;
    QCOMPARE(stream.count(QStringLiteral("positive ex")), progressLines);
    const QByteArray ruleText = readFile(base + ".rul");
    const QList<Rule> rules = readRules(ruleText);
    QVERIFY2(!rules.isEmpty() && rules.size() <= 4, ruleText.constData());
    // The labels of the two files differ in 60 of 600 objects, so rules that reproduced the noise
    // exactly would reach only 90 %.
    QVERIFY2(recognitionAccuracy(dir.filePath(QStringLiteral("clean")), base,
                                 QStringLiteral("class"), dir.path()) >= 97,
             ruleText.constData());

    // The split of the examples is drawn the same way on every run.
    QCOMPARE(kova({QStringLiteral("learn"), base}, dir.path()).exitCode, 0);
    QCOMPARE(readFile(base + ".rul"), ruleText);

    // consistent(1) still accepts no rule that covers a negative, noise or not.
    QVERIFY(writeFile(base + ".dat", generatedData(numeric, 10, "1")));
    QCOMPARE(kova({QStringLiteral("learn"), base}, dir.path()).exitCode, 0);
    const QByteArray exact = readFile(base + ".rul");
    // Shows that the file states what its rules cover; without such lines the next check would
    // pass for want of anything to match.
    QVERIFY(exact.contains("% covers "));
    // The pattern needs a first digit from 1 to 9, so "0 negative" does not match and any other
    // count does.
    QVERIFY2(!QString::fromLatin1(exact).contains(
                 QRegularExpression(QStringLiteral("positive and [1-9][0-9]* negative"))),
             exact.constData());
}

void TestKova::searchCountsMatchTheData_data()
{
    // The columns are the arguments of countedData in the same order, 0 meaning no wide descriptor
    // or no missing values. With 1000 objects and 6 numbers, well over a hundred objects share
    // each number, so a cut must take in all of them or none.
    QTest::addColumn<int>("objects");
    QTest::addColumn<int>("wideValues");
    QTest::addColumn<int>("numericValues");
    QTest::addColumn<int>("missingEvery");
    QTest::newRow("runs of equal numbers") << 1000 << 0 << 6 << 0;
    QTest::newRow("one number for all") << 1000 << 0 << 1 << 0;
    QTest::newRow("missing values") << 1000 << 0 << 6 << 7;
    QTest::newRow("a descriptor of many values") << 1000 << 40 << 6 << 0;
    QTest::newRow("many rules, many numbers") << 1500 << 12 << 50 << 11;
}

// With consistent(1) every rule is searched on all the examples: the counts of each clause
// the search puts in its star, as the report shows them, are those of the data itself.
void TestKova::searchCountsMatchTheData()
{
    QFETCH(int, objects);
    QFETCH(int, wideValues);
    QFETCH(int, numericValues);
    QFETCH(int, missingEvery);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("counted"));
    const QByteArray data = countedData(objects, wideValues, numericValues, missingEvery);
    QVERIFY(writeFile(base + ".dat", data));
    QCOMPARE(kova({QStringLiteral("learn"), base}, dir.path()).exitCode, 0);
    const QList<DataObject> examples = readObjects(data);
    const QString report = QString::fromLatin1(readFile(base + ".out"));
    // Matches one clause of a star in the report: class value, conditions, positive and negative
    // count. In multiline mode "$" stands before the LF, so the optional "\r" takes the CR.
    static const QRegularExpression starLine(
        QStringLiteral(
            R"(^    class\(X\)=\.(\w+) :- (.+)\.  \((\d+) positive, (\d+) negative\)\r?$)"),
        QRegularExpression::MultilineOption);
    QSet<QString> checked; // a clause stays in the star from one step to the next
    for (auto it = starLine.globalMatch(report); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (checked.contains(m.captured(0)))
            continue;
        checked.insert(m.captured(0));
        // Builds the same Rule that readRules gives, so covers() can count the clause on the data
        // without relying on KOVA. Conditions are separated by a comma and a space.
        const Rule rule{QStringLiteral("class"), m.captured(1),
                        m.captured(2).split(QStringLiteral(", "))};
        int positives = 0;
        int negatives = 0;
        for (const DataObject &object : examples) {
            if (covers(rule, object))
                ++(object.facts.value(QStringLiteral("class")) == rule.value ? positives
                                                                             : negatives);
        }
        QVERIFY2(positives == m.captured(3).toInt() && negatives == m.captured(4).toInt(),
                 qPrintable(m.captured(0) + " covers " + QString::number(positives) +
                            " positive, " + QString::number(negatives) + " negative"));
    }
    // At least 20 different clauses must have been compared. If the layout of the report changed,
    // the pattern would find nothing and the loop would pass without checking a single count.
    QVERIFY2(checked.size() >= 20, qPrintable(report.left(2000)));
    const QByteArray ruleText = readFile(base + ".rul");
    QVERIFY2(!QString::fromLatin1(ruleText).contains(
                 QRegularExpression(QStringLiteral("positive and [1-9][0-9]* negative"))),
             ruleText.constData());
}

void TestKova::knownRulesAreLearned_data()
{
    QTest::addColumn<int>("flipEvery");
    QTest::addColumn<QByteArray>("consistent");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("complement");
    QTest::newRow("noise-free, consistent(1)") << 0 << QByteArray("1") << 7u << false;
    QTest::newRow("noise-free, consistent(0)") << 0 << QByteArray("0") << 8u << false;
    QTest::newRow("5 % noise, consistent(0)") << 20 << QByteArray("0") << 9u << false;
    QTest::newRow("5 % noise, consistent(0), another sample")
        << 20 << QByteArray("0") << 10u << false;
    // The rules of a and b fire together where a holds, and those of the majority c, which
    // no short rule tells exactly, must neither outbid b's nor let a near match take c's
    // objects that no rule covers.
    for (quint32 seed : {3u, 4u, 5u})
        QTest::addRow("complement, 5 %% noise, consistent(0), sample %u", seed)
            << 20 << QByteArray("0") << seed << true;
}

// The rules of a and b are exactly the generating ones, and the rule set recognises clean data
// of the same rules.
void TestKova::knownRulesAreLearned()
{
    QFETCH(int, flipEvery);
    QFETCH(QByteArray, consistent);
    QFETCH(quint32, seed);
    QFETCH(bool, complement);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("train"));
    QVERIFY(writeFile(base + ".dat", threeClassData(complement ? 4000 : 3000, flipEvery, consistent,
                                                    seed, complement)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("clean.dat")),
                      threeClassData(2000, 0, consistent, seed + 100, complement)));
    const ToolOutcome learning = kova({QStringLiteral("learn"), base}, dir.path());
    QCOMPARE(learning.exitCode, 0);
    const QByteArray ruleText = readFile(base + ".rul");
    // Where a's rules decide, b may be told by b's known rules or by narrower ones that leave
    // a's objects out; each of b's rules then holds one of b's known rules.
    const QList<QStringList> bConditions = {
        {QStringLiteral("a6(X)=.v2"), QStringLiteral("a7(X)=.v0")},
        {QStringLiteral("a8(X)=.v1"), QStringLiteral("a9(X)=.v1")}};
    QSet<QString> learned;
    QSet<QString> described;
    for (const Rule &rule : readRules(ruleText)) {
        described.insert(rule.value);
        if (rule.value == QLatin1String("c"))
            continue;
        QStringList conditions = rule.conditions;
        if (complement && rule.value == QLatin1String("b")) {
            const auto holds = [&](const QStringList &known) {
                return std::all_of(known.begin(), known.end(),
                                   [&](const QString &c) { return conditions.contains(c); });
            };
            QVERIFY2(std::any_of(bConditions.begin(), bConditions.end(), holds),
                     ruleText.constData());
            conditions = bConditions[holds(bConditions[0]) ? 0 : 1];
        }
        conditions.sort();
        learned.insert(rule.value + " :- " + conditions.join(QStringLiteral(", ")));
    }
    const QSet<QString> known =
        complement ? QSet<QString>{QStringLiteral("a :- a1(X)=.v1, a2(X)=.v2"),
                                   QStringLiteral("a :- a3(X)=.v0, a4(X)=.v1, a5(X)=.v1"),
                                   QStringLiteral("b :- a6(X)=.v2, a7(X)=.v0"),
                                   QStringLiteral("b :- a8(X)=.v1, a9(X)=.v1")}
                   : QSet<QString>{QStringLiteral("a :- a1(X)=.v0, a2(X)=.v0"),
                                   QStringLiteral("a :- a1(X)=.v1, a3(X)=.v2"),
                                   QStringLiteral("b :- a1(X)=.v2, a4(X)=.v1"),
                                   QStringLiteral("b :- a1(X)=.v0, a2(X)=.v1, a5(X)=.v0")};
    QVERIFY2(learned == known, ruleText.constData());
    QCOMPARE(described.size(), 3);
    // The majority c, which objects no rule covers are given, is told by one precise rule.
    if (complement) {
        QVERIFY(learning.text.contains("objects no rule covers are given this value"));
        QVERIFY2(ruleText.contains("% concept class(X)=.c: 1 rules"), ruleText.constData());
    }
    QVERIFY2(recognitionAccuracy(dir.filePath(QStringLiteral("clean")), base,
                                 QStringLiteral("class"), dir.path()) >= 99,
             ruleText.constData());
}

void TestKova::thresholdsAreLearnedOpen_data()
{
    QTest::addColumn<quint32>("seed");
    // A range fitted on two thirds of the examples ends below x's or y's highest values, or
    // at the positives an earlier rule covers, and more rules then patch the gap.
    QTest::newRow("sample 1") << 1u;
    QTest::newRow("sample 8") << 8u;
}

// Noisy labels of a concept of two thresholds: few rules, which recognise clean data.
void TestKova::thresholdsAreLearnedOpen()
{
    QFETCH(quint32, seed);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("train"));
    QVERIFY(writeFile(base + ".dat", thresholdData(600, 20, seed)));
    QVERIFY(
        writeFile(dir.filePath(QStringLiteral("clean.dat")), thresholdData(2000, 0, seed + 50)));
    QCOMPARE(kova({QStringLiteral("learn"), base}, dir.path()).exitCode, 0);
    const QByteArray ruleText = readFile(base + ".rul");
    const QList<Rule> rules = readRules(ruleText);
    QVERIFY2(std::count_if(rules.begin(), rules.end(),
                           [](const Rule &rule) { return rule.value == QLatin1String("yes"); }) <=
                 3,
             ruleText.constData());
    QVERIFY2(recognitionAccuracy(dir.filePath(QStringLiteral("clean")), base,
                                 QStringLiteral("class"), dir.path()) >= 99,
             ruleText.constData());
}

// After the large group's rule, the concept's last positives are a few small groups: a split
// that holds out too few of one group to judge its rule by must not end the concept's
// learning while another split would find it.
void TestKova::smallGroupsOfAConceptAreLearned()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("train"));
    QVERIFY(writeFile(base + ".dat", smallGroupsData(1500, 7)));
    QCOMPARE(kova({QStringLiteral("learn"), base}, dir.path()).exitCode, 0);
    const QByteArray ruleText = readFile(base + ".rul");
    const QList<QStringList> groups = smallGroups();
    int groupsLearned = 0;
    for (const Rule &rule : readRules(ruleText)) {
        if (rule.value != QLatin1String("yes"))
            continue;
        QStringList conditions = rule.conditions;
        conditions.sort();
        if (conditions == QStringList{QStringLiteral("a1(X)=.v0"), QStringLiteral("a2(X)=.v0")})
            continue;
        QVERIFY2(groups.contains(conditions), ruleText.constData());
        ++groupsLearned;
    }
    QVERIFY2(groupsLearned >= 3, ruleText.constData());
}

void TestKova::faultsFarIntoALargeFile_data()
{
    // Several blocks of the file are read before these lines; the count of lines goes on
    // across them.
    const QByteArray data = threeClassData(2000, 0, "1", 1);
    // The line ends before the first object, plus one. The header takes 32 lines, so this is 33
    // and object gN stands on line objectLine + N - 1: g2000 on 2032, g7 on 39.
    const int objectLine = int(data.left(data.indexOf("object(")).count('\n')) + 1;
    const QByteArray twice = "object(g7,[a1(g7)=.v1,class(g7)=.a]).";
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("malformed last object")
        << withLineReplaced(data, objectLine + 1999, "object(g2000,[a1(g2000)=v1]).")
        << QStringList{"line " + QString::number(objectLine + 1999)};
    // The line of g1501 defines g7 once more. The message must name both places, the second
    // definition and the line of the first, objectLine + 6.
    QTest::newRow("identifier defined twice")
        << withLineReplaced(data, objectLine + 1500, twice)
        << QStringList{"line " + QString::number(objectLine + 1500),
                       "already defined at line " + QString::number(objectLine + 6)};
    // Facts are checked in the order of the objects, a twice-defined identifier with them.
    QTest::newRow("fault in a fact before a twice-defined identifier")
        << withLineReplaced(withLineReplaced(data, objectLine + 1500, twice), objectLine + 900,
                            "object(g901,[a1(g901,g1)=.v1]).")
        << QStringList{"line " + QString::number(objectLine + 900), "wrong number of arguments"};
}

void TestKova::faultsFarIntoALargeFile()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, expected);
    // More than 196608 bytes; a smaller file would not test that the line count goes on across the
    // blocks.
    QVERIFY(data.size() > 3 * 65536);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("large"));
    QVERIFY(writeFile(base + ".dat", data));
    const ToolOutcome outcome = kova({QStringLiteral("learn"), base}, dir.path());
    QVERIFY(!outcome.crashed);
    QVERIFY(outcome.exitCode != 0);
    for (const QString &part : expected)
        QVERIFY2(outcome.text.contains(part.toLatin1()), outcome.text.constData());
    QVERIFY(!QFile::exists(base + ".rul"));
}

// A bk fact holds in every object, also in those before it in the file.
void TestKova::bkAmongTheObjectsHoldsInEveryObject()
{
    const QByteArray weather = readFile(examplesDir() + "/weather.dat");
    const QByteArray bk = "bk(windy(d6)=.FALSE).";
    QByteArray late = weather;
    // Appended after the last object, so all objects have been read before the fact appears.
    late.append(bk + "\r\n");
    const QByteArray inHeader = withParameter(weather, bk);
    QByteArray rules[3];
    // Without the fact, with it before the objects, and with it after them; the results go into
    // rules[] under the same numbers.
    const QByteArray *texts[3] = {&weather, &inHeader, &late};
    for (int i = 0; i < 3; ++i) {
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("weather"));
        QVERIFY(writeFile(base + ".dat", *texts[i]));
        QCOMPARE(kova({QStringLiteral("learn"), base}, dir.path()).exitCode, 0);
        rules[i] = readFile(base + ".rul");
        // Leaves the first line of the rule file out, so only what follows it is compared.
        rules[i].remove(0, rules[i].indexOf('\n'));
    }
    // The fact has to change the rules at all. Otherwise the equality below would also hold if it
    // were ignored in both places.
    QVERIFY2(rules[1] != rules[0], rules[1].constData());
    QCOMPARE(rules[2], rules[1]);
}

void TestKova::nearMatchMustBeatTheFallbackOnWhatRulesLeave_data()
{
    QTest::addColumn<QByteArray>("counts");
    QTest::addColumn<QByteArray>("z");
    QTest::addColumn<QByteArray>("predicted");
    // c is 11 of the 20 training objects, but 10 of the 11 that the rules leave.
    const QByteArray written = "% distribution class(X): c 11, a 9\r\n"
                               "% concept class(X)=.a: 1 rules, 8 of 9 positives covered\r\n"
                               "% concept class(X)=.c: 1 rules, 1 of 11 positives covered\r\n";
    const QByteArray byHand = "% distribution class(X): c 11, a 9\r\n";
    QTest::newRow("as KOVA writes the rules") << written << QByteArray() << QByteArray("c");
    QTest::newRow("rules written by hand") << byHand << QByteArray() << QByteArray("a");
    QTest::newRow("a word that contradicts the rule")
        << byHand << QByteArray("z(t1)=.v0,") << QByteArray("c");
    // a is the most frequent value, but c the most frequent of those the rules leave.
    QTest::newRow("the value the rules leave most")
        << QByteArray("% distribution class(X): a 11, c 9\r\n"
                      "% concept class(X)=.a: 1 rules, 10 of 11 positives covered\r\n"
                      "% concept class(X)=.c: 1 rules, 1 of 9 positives covered\r\n")
        << QByteArray("z(t1)=.v0,") << QByteArray("c");
}

// An object no rule covers, for which two of the three conditions of a's rule hold and the
// third is unknown: the near match (2/3 of its Laplace accuracy 9/10) must beat how often c is
// right on such objects. Where the object's own value contradicts the rule, it is no match.
void TestKova::nearMatchMustBeatTheFallbackOnWhatRulesLeave()
{
    QFETCH(QByteArray, counts);
    QFETCH(QByteArray, z);
    QFETCH(QByteArray, predicted);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("near"));
    QByteArray data = "concept_list([class(X)=.a,class(X)=.c]).\r\n\r\n";
    for (const char *d : {"x", "y", "z", "w"})
        data += QByteArray("descriptor(") + d + "(X), object, nominal).\r\n";
    data += "\r\nobject(t1,[x(t1)=.v1,y(t1)=.v1," + z + "w(t1)=.v0,class(t1)=.c]).\r\n";
    QVERIFY(writeFile(base + ".dat", data));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("rules.rul")),
                      counts + "% covers 8 positive and 0 negative training examples\r\n"
                               "class(X)=.a\r\n :- x(X)=.v1, y(X)=.v1, z(X)=.v1.\r\n"
                               "% covers 1 positive and 0 negative training examples\r\n"
                               "class(X)=.c\r\n :- w(X)=.v9.\r\n"));
    const QByteArray report = recognitionReport(base, dir.filePath(QStringLiteral("rules")), dir);
    QVERIFY2(report.contains("  t1  c  " + predicted + "\r\n"), report.constData());
}

// Of two rules that an object no rule covers nearly matches, the one whose range it misses by
// less decides, though the other's Laplace accuracy is higher.
void TestKova::nearMatchMissedByLeastDecides()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("near"));
    QVERIFY(writeFile(base + ".dat",
                      "concept_list([class(X)=.a,class(X)=.b,class(X)=.c]).\r\n\r\n"
                      "descriptor(x(X), object, numeric).\r\n"
                      "descriptor(y(X), object, nominal).\r\n"
                      "descriptor(z(X), object, nominal).\r\n\r\n"
                      "object(t1,[x(t1)=.19,y(t1)=.v1,z(t1)=.v1,class(t1)=.b]).\r\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("rules.rul")),
                      "% distribution class(X): a 10, b 6, c 9\r\n"
                      "% covers 9 positive and 0 negative training examples\r\n"
                      "class(X)=.a\r\n :- x(X) in *..10, y(X)=.v1, z(X)=.v1.\r\n"
                      "% covers 5 positive and 1 negative training examples\r\n"
                      "class(X)=.b\r\n :- x(X) in 20..*, y(X)=.v1, z(X)=.v1.\r\n"));
    const QByteArray report = recognitionReport(base, dir.filePath(QStringLiteral("rules")), dir);
    QVERIFY2(report.contains("  t1  b  b\r\n"), report.constData());
}

void TestKova::relationDescriptorBringsInAPart()
{
    QTemporaryDir dir;
    const QString base = copyExample(QStringLiteral("trains.dat"), dir.path());
    QCOMPARE(kova({QStringLiteral("learn"), base}, dir.path()).exitCode, 0);
    const QByteArray rules = readFile(base + ".rul");
    // The rule has to reach a part C through the relation and then state something about C, so a
    // rule about the train alone does not pass.
    QVERIFY2(rules.contains("has_car(T,C)=.true"), rules.constData());
    QVERIFY(rules.contains("(C)=."));
    QCOMPARE(kova({QStringLiteral("recognum"), base, base}, dir.path()).exitCode, 0);
    // The concept's variable is T here, while recognitionAccuracy looks for X, so the report is
    // searched directly.
    QVERIFY(readFile(base + ".rec").contains("Accuracy for direction(T): 100.00 %"));
}

void TestKova::startingAssertionsSeedTheSearch_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("leastTarget"); // its rules have at least 3 conditions
    QTest::addColumn<QByteArray>("clauseTarget");
    QTest::addColumn<QString>("clause");
    QTest::newRow("consistent") << "weather.dat" << QByteArray("play(X)=.no")
                                << QByteArray("play(X)=.yes") << "humidity(X)=.normal";
    // Pruning on held-out examples keeps what the assertions ask for.
    QTest::newRow("held-out pruning")
        << "vote.dat" << QByteArray("class(X)=.republican") << QByteArray("class(X)=.democrat")
        << "adoption_of_the_budget_resolution(X)=.y";
}

void TestKova::startingAssertionsSeedTheSearch()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, leastTarget);
    QFETCH(QByteArray, clauseTarget);
    QFETCH(QString, clause);
    QTemporaryDir dir;
    const QString base = copyExample(file, dir.path());
    QByteArray data = readFile(base + ".dat");
    // For the weather row this adds "starting_number_of_literals(play(X)=.no,3).".
    data = withParameter(data, "starting_number_of_literals(" + leastTarget + ",3).");
    QByteArray oldClause = clause.toLatin1();
    // The starting clause is written with another variable than the concept:
    // "starting_clause(play(X)=.yes,[humidity(old)=.normal])." in the weather row. The rule
    // learned must still have the condition with X, which is why clause itself is kept for the
    // comparison.
    oldClause.replace("(X)", "(old)");
    data = withParameter(data, "starting_clause(" + clauseTarget + ",[" + oldClause + "]).");
    QVERIFY(writeFile(base + ".dat", data));
    QCOMPARE(kova({QStringLiteral("learn"), base}, dir.path()).exitCode, 0);
    const QList<Rule> rules = readRules(readFile(base + ".rul"));
    QVERIFY(!rules.isEmpty());
    // Takes what follows the first dot: "play(X)=.yes" gives "yes".
    const QString clauseValue =
        QString::fromLatin1(clauseTarget.mid(clauseTarget.indexOf('.') + 1));
    const QString leastValue = QString::fromLatin1(leastTarget.mid(leastTarget.indexOf('.') + 1));
    // The first rule in the file must belong to the concept with the starting clause and contain
    // its condition. Later rules of that concept are free to leave it out.
    QCOMPARE(rules.first().value, clauseValue);
    QVERIFY(rules.first().conditions.contains(clause));
    int leastRules = 0;
    for (const Rule &rule : rules) {
        if (rule.value == leastValue) {
            ++leastRules;
            QVERIFY(rule.conditions.size() >= 3);
        }
    }
    // Without any rule of that class the loop would have checked nothing.
    QVERIFY(leastRules > 0);
}

void TestKova::verbosityChoosesWhatIsShown_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    // One piece of text for each verbosity flag, in the order of the flags, so all[2] belongs to
    // the third. A row turns on one flag and expects its text alone.
    const QStringList all{"Objects (14):", "Positives:", "selected by best_lef",
                          "clauses generated", "consistent and range restricted:"};
    QTest::newRow("all off") << QByteArray("off,off,off,off,off") << QStringList{} << all;
    QTest::newRow("objects") << QByteArray("on,off,off,off,off") << QStringList{all[0]}
                             << QStringList{all[1], all[2], all[3], all[4]};
    QTest::newRow("examples") << QByteArray("off,on,off,off,off") << QStringList{all[1]}
                              << QStringList{all[0], all[2], all[3], all[4]};
    QTest::newRow("clause selection") << QByteArray("off,off,on,off,off") << QStringList{all[2]}
                                      << QStringList{all[0], all[1], all[3], all[4]};
    QTest::newRow("generated") << QByteArray("off,off,off,on,off") << QStringList{all[3]}
                               << QStringList{all[0], all[1], all[2], all[4]};
    // all[3] is in neither list here, so with the fifth flag on, the text of the fourth is neither
    // required nor ruled out.
    QTest::newRow("consistent") << QByteArray("off,off,off,off,on") << QStringList{all[4]}
                                << QStringList{all[0], all[1], all[2]};
}

void TestKova::verbosityChoosesWhatIsShown()
{
    QFETCH(QByteArray, flags);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    QTemporaryDir dir;
    const QString base = copyExample(QStringLiteral("weather.dat"), dir.path());
    QByteArray data = readFile(base + ".dat");
    const qsizetype at = data.indexOf("verbosity(");
    QVERIFY(at >= 0);
    // Replaces everything from "verbosity(" through its closing bracket: the position of the
    // bracket minus the start, plus 1 to include it. The dot after it stays.
    data.replace(at, data.indexOf(')', at) - at + 1, "verbosity(" + flags + ")");
    QVERIFY(writeFile(base + ".dat", data));
    const ToolOutcome outcome = kova({QStringLiteral("learn"), base}, dir.path());
    QCOMPARE(outcome.exitCode, 0);
    // Stream and report are searched as one text, so a hidden part must be absent from both, while
    // a shown part may stand in either.
    const QByteArray everything = outcome.text + readFile(base + ".out");
    for (const QString &marker : shown)
        QVERIFY2(everything.contains(marker.toLatin1()), qPrintable(marker));
    for (const QString &marker : hidden)
        QVERIFY2(!everything.contains(marker.toLatin1()), qPrintable(marker));
    // Whatever is chosen, Ondrel's progress and concept count stay on the stream.
    QCOMPARE(outcome.text.count("Learned concept:"), 2);
    QVERIFY(outcome.text.contains(" positive examples covered"));
}

void TestKova::badInput_data()
{
    QTest::addColumn<QString>("command");
    // data and rules go through makeInput, so empty bytes mean that the file is missing. report is
    // the ending of the report that the command writes, and expected lists what the message on the
    // stream must name.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("expected");

    const QByteArray weather = readFile(examplesDir() + "/weather.dat");
    const QByteArray goodRules = "play(X)=.yes\r\n :- outlook(X)=.overcast.\r\n";
    const QByteArray directory = directoryMark;
    QTest::newRow("missing data file")
        << "learn" << QByteArray() << QByteArray() << ".out" << QStringList{"weather.dat"};
    // The line passed to withLineReplaced is the line the message has to report. In this one the
    // comma after the literal is missing.
    QTest::newRow("malformed descriptor")
        << "learn" << withLineReplaced(weather, 3, "descriptor(outlook(X) object nominal).")
        << QByteArray() << ".out" << QStringList{"weather.dat", "line 3"};
    QTest::newRow("malformed object")
        << "learn" << withLineReplaced(weather, 24, "object(d3,[outlook(d3)=overcast]).")
        << QByteArray() << ".out" << QStringList{"weather.dat", "line 24"};
    // 1e400 is well formed but exceeds the range of a double, which ends near 1.8e308. The data
    // comes from another sample but is written as weather.dat, so the message has that name; the
    // same goes for the trains rows.
    QTest::newRow("number beyond the range of numbers")
        << "learn"
        << withLineReplaced(readFile(examplesDir() + "/weather-numeric.dat"), 19,
                            "object(d1,[outlook(d1)=.sunny,temperature(d1)=.1e400,"
                            "humidity(d1)=.85,windy(d1)=.FALSE,play(d1)=.no]).")
        << QByteArray() << ".out" << QStringList{"weather.dat", "line 19", "1e400"};
    // bk facts hold in every object, so they must fit the declarations as object facts do.
    const QByteArray trains = readFile(examplesDir() + "/trains.dat");
    // has_car relates two things, a train and a car, so a single argument does not fit its
    // declaration.
    QTest::newRow("bk relation with one argument")
        << "learn" << withLineReplaced(trains, 20, "bk(has_car(t1)=.true).") << QByteArray()
        << ".out" << QStringList{"weather.dat", "line 20", "has_car"};
    QTest::newRow("bk word for a numeric descriptor")
        << "learn" << withLineReplaced(trains, 20, "bk(wheels(t1_c1)=.many).") << QByteArray()
        << ".out" << QStringList{"weather.dat", "line 20", "wheels"};
    QTest::newRow("unknown statement")
        << "learn" << withLineReplaced(weather, 8, "beam(5).") << QByteArray() << ".out"
        << QStringList{"line 8", "beam(5)"};
    // The first line is emptied, not removed, so the other lines keep their numbers and only the
    // statement is gone.
    QTest::newRow("no concept list") << "learn" << withLineReplaced(weather, 1, "") << QByteArray()
                                     << ".out" << QStringList{"concept_list"};
    QTest::newRow("missing rule file")
        << "recognum" << weather << QByteArray() << ".rec" << QStringList{"rules.rul"};
    QTest::newRow("malformed rule")
        << "recognum" << weather << goodRules + "play(X)=.no\r\n :- outlook(X)=sunny.\r\n"
        << ".rec" << QStringList{"rules.rul", "line 3"};
    QTest::newRow("missing data for recognition")
        << "recognum" << QByteArray() << goodRules << ".rec" << QStringList{"weather.dat"};
    // A name that is a directory opens but cannot be read.
    QTest::newRow("data file is a directory")
        << "learn" << directory << QByteArray() << ".out" << QStringList{"weather.dat"};
    QTest::newRow("rule file is a directory")
        << "recognum" << weather << directory << ".rec" << QStringList{"rules.rul"};
}

void TestKova::badInput()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, rules);
    QFETCH(QString, report);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("weather"));
    const QString ruleBase = dir.filePath(QStringLiteral("rules"));
    QVERIFY(makeInput(base + ".dat", data));
    QVERIFY(makeInput(ruleBase + ".rul", rules));
    // A report left by an earlier, successful run must not pass for this one.
    QVERIFY(
        writeFile(base + report, "End of the learning process\r\nEnd of recognition process\r\n"));
    // Old rules lie beside the data before learning starts, so the check at the end shows that a
    // failed run removes them and not merely that it writes none.
    if (command == QLatin1String("learn"))
        QVERIFY(writeFile(base + ".rul", "play(X)=.yes\r\n :- true.\r\n"));

    const QStringList arguments = command == QLatin1String("learn")
                                      ? QStringList{command, base}
                                      : QStringList{command, base, ruleBase};
    // The files are named by full paths, the rule file only for recognum. A fault in a file is
    // reported over the connection, unlike a usage error, which goes to standard error without
    // connecting.
    const ToolOutcome outcome = kova(arguments, dir.path());
    QVERIFY(outcome.connected);
    QVERIFY(!outcome.crashed);
    QVERIFY(outcome.exitCode != 0);
    QVERIFY(outcome.text.contains("Error"));
    for (const QString &part : expected)
        QVERIFY2(outcome.text.contains(part.toLatin1()), outcome.text.constData());
    const QByteArray written = readFile(base + report);
    // Together these three checks require a new report: it must exist and have content, but
    // neither of the closing words that the old one held.
    QVERIFY(!written.isEmpty());
    QVERIFY(!written.contains("End of the learning process"));
    QVERIFY(!written.contains("End of recognition process"));
    if (command == QLatin1String("learn"))
        QVERIFY(!QFile::exists(base + ".rul"));
    // The failed run must also clean up after itself: no file with ".tmp" in its name may remain.
    QVERIFY(leftoverTemporaries(dir.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestKova)
#include "tst_kova.moc"
