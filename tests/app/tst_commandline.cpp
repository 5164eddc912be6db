/*
 * Checks how arguments become an action, a data file and a document file, first by calling
 * parseCommandLine directly, then by starting the built program and reading its exit status and
 * output. Each test gets its rows from the function of the same name ending in _data, which QTest
 * runs before it. The first pair pins the parsed fields without a process; the second pins the
 * printed text and the status, 2 for wrong usage.
 */
#include "app/CommandLine.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// What the program's arguments ask for, read as text and answered by the real program.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void programAnswers_data();
    void programAnswers();
};

// Lets an Action travel in a QVariant, in which QTest keeps the cells of a data table; it has to
// stand before the first addColumn<Action>.
Q_DECLARE_METATYPE(CommandLine::Action)

void TestCommandLine::parse_data()
{
    using Action = CommandLine::Action;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QString>("documentFile");

    QTest::newRow("nothing") << QStringList{} << Action::Run << QString() << QString();
    QTest::newRow("a file to show") << QStringList{"a.dat"} << Action::Run << QString() << "a.dat";
    QTest::newRow("the first of two files")
        << QStringList{"a.dat", "b.dat"} << Action::Run << QString() << "a.dat";
    QTest::newRow("--open") << QStringList{"--open", "/d/t.dat"} << Action::Run << "/d/t.dat"
                            << QString();
    QTest::newRow("--open=") << QStringList{"--open=/d/t.dat"} << Action::Run << "/d/t.dat"
                             << QString();
    QTest::newRow("--open and a file to show")
        << QStringList{"--open", "t.dat", "n.txt"} << Action::Run << "t.dat"
        << "n.txt";
    QTest::newRow("a file that looks like an option")
        << QStringList{"--", "--open"} << Action::Run << QString() << "--open";
    // -platform takes the next word as its value and -reverse takes none, so offscreen must not be
    // mistaken for the file to show; a.dat is the first word left over.
    QTest::newRow("Qt's own options") << QStringList{"-platform", "offscreen", "-reverse", "a.dat"}
                                      << Action::Run << QString() << "a.dat";
    QTest::newRow("--help") << QStringList{"--help"} << Action::ShowHelp << QString() << QString();
    QTest::newRow("-h") << QStringList{"-h", "a.dat"} << Action::ShowHelp << QString() << QString();
    QTest::newRow("--help-all") << QStringList{"--help-all"} << Action::ShowHelp << QString()
                                << QString();
    QTest::newRow("--version") << QStringList{"--version"} << Action::ShowVersion << QString()
                               << QString();
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << Action::BadUsage << QString() << QString();
    QTest::newRow("--open without a file")
        << QStringList{"--open"} << Action::BadUsage << QString() << QString();
    QTest::newRow("--open with an empty name")
        << QStringList{"--open="} << Action::BadUsage << QString() << QString();
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, dataFile);
    QFETCH(QString, documentFile);

    // The rows leave out the program's name, which an argument list carries first; without it the
    // first real argument would stand in its place.
    const CommandLine line = parseCommandLine(QStringList{"ondrel"} + arguments);

    QCOMPARE(line.action, action);
    QCOMPARE(line.dataFile, dataFile);
    QCOMPARE(line.documentFile, documentFile);
    // An error text has to come with BadUsage and with no other action: for --bogus both sides are
    // false, for --help both are true.
    QCOMPARE(line.error.isEmpty(), action != CommandLine::Action::BadUsage);
}

// The program itself, with no display and no window system chosen: these answers need none.
void TestCommandLine::programAnswers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--open <file>" << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Ondrel 2.1\n" << QString();
    QTest::newRow("unknown option")
        << QStringList{"--bogus", "a.dat"} << 2 << QString()
        << "ondrel: Unknown option 'bogus'.\nTry 'ondrel --help' for more information.\n";
    QTest::newRow("--open without a file")
        << QStringList{"--open"} << 2 << QString() << "ondrel: Missing value after '--open'.\n";
}

void TestCommandLine::programAnswers()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Taken out of a copy of the environment, so that a display on the tester's machine cannot
    // hide that the program needs one to answer.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);

    program.start(QStringLiteral(ONDREL_PROGRAM), arguments);
    // Also false when the program could not be started, or when it still runs after 60 seconds,
    // say because it opened a window instead of answering.
    QVERIFY(program.waitForFinished(60000));

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString complained = QString::fromLocal8Bit(program.readAllStandardError());
    if (out.isEmpty())
        QCOMPARE(printed, QString());
    else if (out.endsWith(QLatin1Char('\n')))
        QCOMPARE(printed, out);
    else
        QVERIFY2(printed.contains(out), qPrintable(printed));
    if (err.isEmpty())
        QCOMPARE(complained, QString());
    else
        QVERIFY2(complained.startsWith(err), qPrintable(complained));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
