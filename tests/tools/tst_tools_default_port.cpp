// Without a port argument both tools connect to 2702; holds the port2702 resource lock.
#include "tools/ToolFixtures.h"
#include "tools/ToolProcess.h"

#include <QTest>

using namespace ToolFixtures;

// Runs each tool with the arguments "server version" and checks that it connected, printed its
// version and exited with 0. Qt Test pairs the two slots by the _data suffix, so their names must
// change together.
class TestToolsDefaultPort : public QObject
{
    Q_OBJECT

private slots:
    void connectsToPort2702_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("version");
        QTest::newRow("kova") << kovaPath() << QByteArray("KOVA 1.0");
        QTest::newRow("peltrix") << peltrixPath() << QByteArray("PELTRIX 1.0");
    }
    void connectsToPort2702()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, version);
        const ToolOutcome outcome = ToolProcess::runWithArguments(
            program, {QStringLiteral("server"), QStringLiteral("version")}, 2702);
        // QVERIFY leaves the function on failure, so text and exit code are compared only after a
        // connection.
        QVERIFY(outcome.connected);
        QCOMPARE(outcome.text, version);
        QCOMPARE(outcome.exitCode, 0);
    }
};

QTEST_GUILESS_MAIN(TestToolsDefaultPort)
#include "tst_tools_default_port.moc"
