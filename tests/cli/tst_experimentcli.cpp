#include "executors/ProgressText.h"
#include "experiment/CrossValidationFixtures.h"
#include "experiment/ExperimentFixtures.h"
#include "session/BundledTools.h"
#include "support/FakeTool.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <csignal>
#include <sys/resource.h>

using namespace CrossValidationFixtures;

namespace {

constexpr int runTimeout = 120000;

} // namespace

class TestExperimentCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exitStatus_data();
    void exitStatus();
    void statusAndReportOfAFinishedRun();
    void hostileNamesPrintedAndExportedHarmlessly();
    void installedProgramFindsTheToolsInstalledWithIt();
    void stoppedRunKeepsFinishedUnitsAndRerunDoesTheRest_data();
    void stoppedRunKeepsFinishedUnitsAndRerunDoesTheRest();
    void secondRunOfTheFolderIsRefusedWhileTheFirstLasts();
    void folderOthersMayChangeRunsOnlyWhenDeclaredShared();
    void reportReplacesALinkNotItsTarget();
    void reportAcrossDataFiles_data();
    void reportAcrossDataFiles();
    void holmMarksAsTheFileOrTheCommandLineSays();
    void latexReportCompilesWithPdflatex();
    void progressBar_data();
    void progressBar();
    void pendingSummary_data();
    void pendingSummary();
    void grownAndShrunkExperiment();
    void clusterWithoutSlurmsCommandsHasAStatusOfItsOwn();
    void folderThatCannotBeWrittenIsExplained_data();
    void folderThatCannotBeWrittenIsExplained();
    void planBeyondTheLimitsIsRefusedBeforeAnythingIsMade_data();
    void planBeyondTheLimitsIsRefusedBeforeAnythingIsMade();

private:
    struct Result
    {
        int code = -1;
        QByteArray out;
        QByteArray err;
    };
    // memoryLimit: the program's address space (RLIMIT_AS) in bytes; 0 for none.
    Result runProgram(const QStringList &arguments, rlim_t memoryLimit = 0) const;
    QStringList runArguments(int jobs) const;
    void writeExperiment(const QByteArray &variant2, int repetitions, int folds) const;

    QTemporaryDir *dir = nullptr;
    FakeTool *kova = nullptr;
    FakeTool *peltrix = nullptr;
};

void TestExperimentCli::init()
{
    dir = new QTemporaryDir;
    QDir(dir->path()).mkpath(QStringLiteral("tools"));
    kova = new FakeTool(dir->filePath(QStringLiteral("tools")), QStringLiteral("kova.exe"),
                        kovaScript());
    peltrix = new FakeTool(dir->filePath(QStringLiteral("tools")), QStringLiteral("peltrix.exe"),
                           partitionScript(3));
    for (const char *name : {"a.dat", "b.dat"})
        writeTestFile(dir->filePath(QLatin1String(name)),
                      "concept_list([play(X)=.yes,play(X)=.no]).\r\nobject(a).\r\nobject(b)."
                      "\r\nobject(c).\r\n");
    writeExperiment("maxstar(10).", 2, 3);
}

void TestExperimentCli::cleanup()
{
    delete kova;
    delete peltrix;
    delete dir;
}

void TestExperimentCli::writeExperiment(const QByteArray &variant2, int repetitions,
                                        int folds) const
{
    writeTestFile(dir->filePath(QStringLiteral("e.json")),
                  R"({"format": "ondrel-experiment", "version": 1,
                      "dataFiles": ["a.dat", "b.dat"],
                      "variants": [{"name": "five", "statements": []},
                                   {"name": "ten", "statements": [")" +
                      variant2 + R"("]}],
                      "repetitions": )" +
                      QByteArray::number(repetitions) + R"(, "folds": )" +
                      QByteArray::number(folds) + "}");
}

TestExperimentCli::Result TestExperimentCli::runProgram(const QStringList &arguments,
                                                        rlim_t memoryLimit) const
{
    QProcess program;
    program.setWorkingDirectory(dir->path());
    if (memoryLimit > 0)
        program.setChildProcessModifier([memoryLimit] {
            const rlimit limit{memoryLimit, memoryLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    program.start(QStringLiteral(ONDREL_EXPERIMENT_PATH), arguments);
    Result result;
    if (!program.waitForFinished(runTimeout))
        return result;
    result.code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    result.out = program.readAllStandardOutput();
    result.err = program.readAllStandardError();
    return result;
}

QStringList TestExperimentCli::runArguments(int jobs) const
{
    return {QStringLiteral("run"),       QStringLiteral("e.json"), QStringLiteral("--jobs"),
            QString::number(jobs),       QStringLiteral("--kova"), kova->path(),
            QStringLiteral("--peltrix"), peltrix->path()};
}

void TestExperimentCli::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments"); // "RUN" stands for a run of e.json
    QTest::addColumn<QByteArray>("variant2");
    QTest::addColumn<QByteArray>("kovaFirst");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");

    const QStringList run{QStringLiteral("RUN")};
    QTest::newRow("every unit succeeded") << run << QByteArray("maxstar(10).") << QByteArray() << 0
                                          << "e.json: 24 of 24 units to run, 4 at once";
    QTest::newRow("some failed, each named")
        << run << QByteArray("maxstar(10).") << QByteArray("if variant2_rep1_fold2: exit 3\n") << 1
        << "Failed: b.dat, ten, repetition 1, fold 2: KOVA ended without connecting (exit code "
           "3).";
    QTest::newRow("bad statement")
        << run << QByteArray("maxstr(10).") << QByteArray() << 2
        << "e.json: variant \"ten\", statement 1: maxstr is not a learning "
           "parameter statement";
    QTest::newRow("missing tool") << QStringList{"run",       "e.json",
                                                 "--kova",    "/nonexistent/kova.exe",
                                                 "--peltrix", "x"}
                                  << QByteArray("maxstar(10).") << QByteArray() << 2
                                  << "KOVA's program /nonexistent/kova.exe cannot be found or run.";
    QTest::newRow("no tool configured")
        << QStringList{"run", "e.json"} << QByteArray("maxstar(10).") << QByteArray() << 2
        << "KOVA is not configured: name its program with --kova";
    QTest::newRow("unknown command") << QStringList{"go", "e.json"} << QByteArray("maxstar(10).")
                                     << QByteArray() << 2 << "unknown command go";
    QTest::newRow("no jobs") << QStringList{"run", "e.json", "--jobs", "0"}
                             << QByteArray("maxstar(10).") << QByteArray() << 2
                             << "--jobs must be a whole number from 1 to 1024";
    QTest::newRow("tasks of no time")
        << QStringList{"run", "e.json", "--task-seconds", "0"} << QByteArray("maxstar(10).")
        << QByteArray() << 2 << "--task-seconds must be a whole number of 1 or more";
    QTest::newRow("retries of another command")
        << QStringList{"status", ".", "--retries", "1"} << QByteArray("maxstar(10).")
        << QByteArray() << 2 << "--retries does not go with status";
    QTest::newRow("option of another command")
        << QStringList{"status", ".", "--csv", "x.csv"} << QByteArray("maxstar(10).")
        << QByteArray() << 2 << "--csv does not go with status";
    QTest::newRow("stats of another command")
        << QStringList{"status", ".", "--stats"} << QByteArray("maxstar(10).") << QByteArray() << 2
        << "--stats does not go with status";
    QTest::newRow("marks of another command")
        << QStringList{"status", ".", "--marks", "holm"} << QByteArray("maxstar(10).")
        << QByteArray() << 2 << "--marks does not go with status";
    QTest::newRow("unknown marks")
        << QStringList{"report", ".", "--marks", "bonferroni"} << QByteArray("maxstar(10).")
        << QByteArray() << 2 << "--marks must be uncorrected or holm";
    QTest::newRow("unknown format")
        << QStringList{"report", ".", "--format", "pdf"} << QByteArray("maxstar(10).")
        << QByteArray() << 2 << "--format must be tsv, csv, markdown or latex";
    QTest::newRow("folder without an experiment")
        << QStringList{"status", "tools"} << QByteArray("maxstar(10).") << QByteArray() << 2
        << "tools: the folder holds no experiment";
    QTest::newRow("help") << QStringList{"--help"} << QByteArray("maxstar(10).") << QByteArray()
                          << 0 << "";
}

void TestExperimentCli::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, variant2);
    QFETCH(QByteArray, kovaFirst);
    QFETCH(int, code);
    QFETCH(QString, said);
    writeExperiment(variant2, 2, 3);
    kova->setScript(kovaScript(kovaFirst));
    const Result result =
        runProgram(arguments == QStringList{QStringLiteral("RUN")} ? runArguments(4) : arguments);
    QCOMPARE(result.code, code);
    QVERIFY2(QString::fromUtf8(result.err).contains(said), result.err.constData());
    if (code == 1)
        QCOMPARE(result.err.count("Failed: "), 2 * 2); // as each ends, and again at the end
}

void TestExperimentCli::statusAndReportOfAFinishedRun()
{
    const Result run = runProgram(runArguments(8));
    QCOMPARE(run.code, 0);
    // Not on a terminal: one plain line for each unit.
    QCOMPARE(run.err.count("Done "), 24);
    QVERIFY(!run.err.contains('\r'));
    QVERIFY(run.out.startsWith("Data file\tfive\tten\n"));

    const Result status = runProgram({QStringLiteral("status"), QStringLiteral("e_experiment")});
    QCOMPARE(status.code, 0);
    QVERIFY(status.out.contains("Succeeded: 24; failed: 0; not run: 0"));

    const Result report = runProgram({QStringLiteral("report"), QStringLiteral("e_experiment"),
                                      QStringLiteral("--csv"), QStringLiteral("r.csv"),
                                      QStringLiteral("--units"), QStringLiteral("u.csv")});
    QCOMPARE(report.code, 0);
    QVERIFY(report.out.startsWith("Data file\tVariant\tUnits\t"));
    const QByteArray exported = testFileContent(dir->filePath(QStringLiteral("r.csv")));
    const QByteArray csv = exportedTables(exported);
    QCOMPARE(csv.count("\r\n"), 1 + 4 + 1 + 1 + 1);
    QVERIFY(csv.contains("\r\nb.dat,ten,6,0,0,66.67,0.00,"));
    // Headed by where the results came from: the digests the folder recorded, the variants.
    const QList<QByteArray> head = exported.left(exported.indexOf("\r\n\r\n")).split('\n');
    QVERIFY2(head[0].startsWith("# Ondrel experiment,ondrel-experiment "), head[0].constData());
    const QByteArray digest =
        QCryptographicHash::hash(testFileContent(dir->filePath(QStringLiteral("b.dat"))),
                                 QCryptographicHash::Sha256)
            .toHex();
    QVERIFY2(head.contains("# data file," + dir->filePath(QStringLiteral("b.dat")).toUtf8() +
                           ",sha256:" + digest + '\r'),
             exported.constData());
    QVERIFY2(std::count_if(head.cbegin(), head.cend(),
                           [](const QByteArray &line) {
                               return line.startsWith("# variant,ten,maxstar(10).");
                           }) == 1,
             exported.constData());
    QVERIFY(head.contains("# seed,1\r"));
    const QByteArray units = testFileContent(dir->filePath(QStringLiteral("u.csv")));
    QVERIFY(units.startsWith(exported.left(exported.indexOf("\r\n\r\n"))));
    QCOMPARE(exportedTables(units).count("\r\n"), 1 + 24);
}

// Installed, the program runs the tools installed beside it when neither an option nor an
// ondrel.cfg names them, as the window's first start finds them.
void TestExperimentCli::installedProgramFindsTheToolsInstalledWithIt()
{
    const QDir bin(dir->filePath(QStringLiteral("prefix/bin")));
    QVERIFY(bin.mkpath(QStringLiteral(".")));
    const QString program = bin.filePath(QStringLiteral("ondrel-experiment"));
    QVERIFY(QFile::copy(QStringLiteral(ONDREL_EXPERIMENT_PATH), program));
    const QString tools =
        QDir::cleanPath(bin.filePath(thisProgramsLayout().installedToolsFromProgram));
    QVERIFY(QDir().mkpath(tools));
    const FakeTool installedKova(tools, QStringLiteral("kova.exe"), kovaScript());
    const FakeTool installedPeltrix(tools, QStringLiteral("peltrix.exe"), partitionScript(3));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("ondrel.cfg"))));

    QProcess run;
    run.setWorkingDirectory(dir->path());
    run.start(program, {QStringLiteral("run"), QStringLiteral("e.json")});
    QVERIFY(run.waitForFinished(runTimeout));
    const QByteArray err = run.readAllStandardError();
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(run.readAllStandardOutput().startsWith("Data file\tfive\tten\n"), err.constData());
}

// A variant named as a spreadsheet formula, and one whose name holds a terminal's title
// sequence and a bell: the terminal sees them escaped, the CSV files hold them as text.
void TestExperimentCli::hostileNamesPrintedAndExportedHarmlessly()
{
    writeTestFile(dir->filePath(QStringLiteral("e.json")),
                  R"json({"format": "ondrel-experiment", "version": 1, "dataFiles": ["a.dat"],
                      "variants": [{"name": "=HYPERLINK(\"x\")", "statements": []},
                                   {"name": "t\u001b]0;owned\u0007\nDone 9/9", "statements": []}],
                      "repetitions": 1, "folds": 3})json");
    kova->setScript(kovaScript("if variant2_rep1_fold2: exit 3\n"));
    const Result run = runProgram(runArguments(2));
    QCOMPARE(run.code, 1);
    const Result report = runProgram({QStringLiteral("report"), QStringLiteral("e_experiment"),
                                      QStringLiteral("--csv"), QStringLiteral("r.csv"),
                                      QStringLiteral("--units"), QStringLiteral("u.csv")});
    const Result status = runProgram({QStringLiteral("status"), QStringLiteral("e_experiment")});
    QList<QByteArray> printedForms{run.err, run.out, report.out, status.err};
    for (const char *format : {"csv", "markdown", "latex"})
        printedForms << runProgram({QStringLiteral("report"), QStringLiteral("e_experiment"),
                                    QStringLiteral("--format"), QLatin1String(format)})
                            .out;
    QVERIFY(printedForms.last().contains("\\begin{table}"));
    for (const QByteArray &printed : std::as_const(printedForms)) {
        QVERIFY2(!printed.contains('\x1b') && !printed.contains('\x07'), printed.constData());
        QVERIFY2(!printed.contains("\nDone 9/9"), printed.constData());
    }
    QVERIFY(run.err.contains("Failed: a.dat, t\\x1b]0;owned\\x07\\x0aDone 9/9, repetition 1"));
    QVERIFY(report.out.contains("t\\x1b]0;owned\\x07 Done 9/9"));
    for (const char *file : {"r.csv", "u.csv"}) {
        const QByteArray csv = testFileContent(dir->filePath(QLatin1String(file)));
        QVERIFY2(csv.contains(",\"'=HYPERLINK(\"\"x\"\")\","), csv.constData());
        QVERIFY2(!csv.contains(",\"=") && !csv.contains(",="), csv.constData());
    }
}

void TestExperimentCli::reportAcrossDataFiles_data()
{
    QTest::addColumn<QByteArray>("kovaFirst");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("absent");
    const QString heading = QStringLiteral("Across data files: mean accuracy (%), higher is "
                                           "better; rank 1 is the best; significance 0.05.");
    // The fake KOVA recognises as well under both variants: every rank is shared.
    QTest::newRow("every unit succeeded")
        << QByteArray() << 0
        << QStringList{heading,
                       QStringLiteral("Ranked: 2 of 2 data files, 2 variants."),
                       QStringLiteral("Data file\tRank of five\tRank of ten"),
                       QStringLiteral("a.dat\t1.5\t1.5"),
                       QStringLiteral("Average rank\t1.500\t1.500"),
                       QStringLiteral("Friedman chi-square\t0.000\t1\t1.0000"),
                       QStringLiteral("ten\t1.500\t0.000\t1.0000\t1.0000\tneither"),
                       QStringLiteral("five\tten\t0\t0.0\t0.0\t\t\t\ttoo few data files "
                                      "differ for p to fall below 0.05")}
        << QStringList();
    QTest::newRow("a failed unit leaves its data file out")
        << QByteArray("if data2_variant2_rep1_fold2: exit 3\n") << 1
        << QStringList{heading,
                       QStringLiteral("b.dat has failed units (1 of ten); left out of the rank "
                                      "tests."),
                       QStringLiteral("The rank tests need at least two data files and two "
                                      "variants; here 1 of 2 data files can be ranked, with 2 "
                                      "variants.")}
        << QStringList{QStringLiteral("Friedman")};
}

// The rank statistics follow the per-data-file tables, on stdout and in the CSV file alike.
void TestExperimentCli::reportAcrossDataFiles()
{
    QFETCH(QByteArray, kovaFirst);
    QFETCH(int, code);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, absent);
    kova->setScript(kovaScript(kovaFirst));
    QCOMPARE(runProgram(runArguments(4)).code, code);
    const Result report =
        runProgram({QStringLiteral("report"), QStringLiteral("e_experiment"),
                    QStringLiteral("--stats"), QStringLiteral("--csv"), QStringLiteral("r.csv")});
    QCOMPARE(report.code, code);
    QVERIFY(report.out.startsWith("Data file\tVariant\tUnits\t"));
    const QStringList said = QString::fromUtf8(report.out).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        QVERIFY2(said.contains(line), qPrintable(line + QLatin1Char('\n') + report.out));
    for (const QString &text : absent)
        QVERIFY(!report.out.contains(text.toUtf8()));
    const QByteArray csv = testFileContent(dir->filePath(QStringLiteral("r.csv")));
    QVERIFY(csv.contains(lines.constFirst().toUtf8()));
    const Result plain = runProgram({QStringLiteral("report"), QStringLiteral("e_experiment")});
    QVERIFY(!plain.out.contains("Across data files"));
    const Result latex = runProgram({QStringLiteral("report"), QStringLiteral("e_experiment"),
                                     QStringLiteral("--stats"), QStringLiteral("--format"),
                                     QStringLiteral("latex")});
    QCOMPARE(latex.code, code);
    QVERIFY(latex.out.startsWith("% Needs \\usepackage{booktabs}.\n\\begin{table}"));
    QCOMPARE(latex.out.contains("Average rank & "), code == 0);
}

// The file asks for Holm's correction; the command line can take it back, and says which.
void TestExperimentCli::holmMarksAsTheFileOrTheCommandLineSays()
{
    QByteArray text = testFileContent(dir->filePath(QStringLiteral("e.json")));
    text.insert(text.lastIndexOf('}'), ", \"holmCorrection\": true");
    writeTestFile(dir->filePath(QStringLiteral("e.json")), text);
    const QByteArray note = "\nMarks against five at 0.05 are Holm-corrected across the variants "
                            "compared with it on each data file.\n";
    const Result run = runProgram(runArguments(4));
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.contains(note), run.out.constData());
    const QByteArray corrected = "\tp\tHolm p\tAgainst five at 0.05, Holm-corrected\n";
    const Result report = runProgram({QStringLiteral("report"), QStringLiteral("e_experiment")});
    QVERIFY2(report.out.contains(corrected), report.out.constData());
    const Result uncorrected =
        runProgram({QStringLiteral("report"), QStringLiteral("e_experiment"),
                    QStringLiteral("--marks"), QStringLiteral("uncorrected")});
    QVERIFY2(uncorrected.out.contains("\tt\tp\tAgainst five at 0.05\n"),
             uncorrected.out.constData());
    QVERIFY(!uncorrected.out.contains("Holm"));
    const Result plainRun =
        runProgram(runArguments(4) << QStringLiteral("--marks") << QStringLiteral("uncorrected"));
    QCOMPARE(plainRun.code, 0);
    QVERIFY(!plainRun.out.contains("Holm"));
}

// The LaTeX table of an experiment whose names hold what LaTeX treats specially, with marks,
// bold means and the rank row, in a document that loads only booktabs.
void TestExperimentCli::latexReportCompilesWithPdflatex()
{
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (pdflatex.isEmpty())
        QSKIP("pdflatex is not installed (texlive-latex-base, texlive-latex-recommended)");
    QVERIFY(QFile::copy(dir->filePath(QStringLiteral("b.dat")),
                        dir->filePath(QStringLiteral("[b]_1%&#.dat"))));
    writeTestFile(dir->filePath(QStringLiteral("e.json")),
                  R"json({"format": "ondrel-experiment", "version": 1,
                      "dataFiles": ["a.dat", "[b]_1%&#.dat"],
                      "variants": [{"name": "five & 5% _x", "statements": []},
                                   {"name": "[ten] <b> | {c} $d$ #e ~f ^g \\h", "statements": []}],
                      "repetitions": 2, "folds": 3})json");
    kova->setScript(ExperimentFixtures::secondVariantPerfectScript());
    QCOMPARE(runProgram(runArguments(4)).code, 0);
    const Result latex = runProgram({QStringLiteral("report"), QStringLiteral("e_experiment"),
                                     QStringLiteral("--stats"), QStringLiteral("--format"),
                                     QStringLiteral("latex")});
    QCOMPARE(latex.code, 0);
    QVERIFY2(latex.out.contains("$\\uparrow$ \\\\\n") && latex.out.contains("\\textbf{"),
             latex.out.constData());
    writeTestFile(dir->filePath(QStringLiteral("table.tex")),
                  "\\documentclass{article}\n\\usepackage{booktabs}\n\\begin{document}\n" +
                      latex.out + "\\end{document}\n");
    QProcess compile;
    compile.setWorkingDirectory(dir->path());
    compile.start(pdflatex,
                  {QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
                   QStringLiteral("-no-shell-escape"), QStringLiteral("table.tex")});
    QVERIFY(compile.waitForFinished(runTimeout));
    const QByteArray log = testFileContent(dir->filePath(QStringLiteral("table.log")));
    // The log from its first error on; the fonts and packages it lists before are noise.
    const QByteArray errors = log.mid(std::max(qsizetype(0), log.indexOf("\n! ")), 2000);
    QVERIFY2(compile.exitStatus() == QProcess::NormalExit && compile.exitCode() == 0,
             errors.constData());
    QVERIFY2(!log.contains("\n! ") && !log.contains("Missing character"), errors.constData());
    QVERIFY(QFileInfo(dir->filePath(QStringLiteral("table.pdf"))).size() > 0);
}

void TestExperimentCli::stoppedRunKeepsFinishedUnitsAndRerunDoesTheRest_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("killed") << int(SIGKILL);
}

void TestExperimentCli::stoppedRunKeepsFinishedUnitsAndRerunDoesTheRest()
{
    QFETCH(int, signalNumber);
    // One data file's two repetitions of two folds, two at once: the first repetition ends,
    // the second one's learning waits until the run is stopped.
    writeTestFile(dir->filePath(QStringLiteral("e.json")),
                  R"({"format": "ondrel-experiment", "version": 1, "dataFiles": ["a.dat"],
                      "variants": [{"name": "five", "statements": []}],
                      "repetitions": 2, "folds": 2})");
    peltrix->setScript(partitionScript(2));
    kova->setScript(kovaScript("if _rep2_: await release\n"));

    QProcess program;
    program.setWorkingDirectory(dir->path());
    program.start(QStringLiteral(ONDREL_EXPERIMENT_PATH), runArguments(2));
    QVERIFY(program.waitForStarted());
    QByteArray said;
    connect(&program, &QProcess::readyReadStandardError, this,
            [&] { said += program.readAllStandardError(); });
    QTRY_COMPARE_WITH_TIMEOUT(said.count("Done "), 2, runTimeout);
    QList<qint64> tools;
    QTRY_VERIFY_WITH_TIMEOUT(
        (tools = ExperimentFixtures::childProcesses(program.processId())).size() == 2, runTimeout);

    ::kill(pid_t(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(runTimeout));
    if (signalNumber == SIGKILL) {
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        // Nothing was left to stop them: the test does.
        for (qint64 tool : std::as_const(tools))
            ::kill(pid_t(tool), SIGKILL);
    } else {
        QCOMPARE(program.exitCode(), 128 + signalNumber);
        said += program.readAllStandardError();
        QVERIFY(said.contains("Stopped after 2 of 4 units; run it again to do the rest."));
        for (qint64 tool : std::as_const(tools))
            QVERIFY2(processGone(tool), qPrintable(QString::number(tool)));
    }

    const Result status = runProgram({QStringLiteral("status"), QStringLiteral("e_experiment")});
    QCOMPARE(status.code, 1);
    QVERIFY(status.out.contains("Succeeded: 2; failed: 0; not run: 2"));

    kova->setScript(kovaScript());
    const Result rerun = runProgram(runArguments(2));
    QCOMPARE(rerun.code, 0);
    QVERIFY(rerun.err.contains("e.json: 2 of 4 units to run"));
    QCOMPARE(rerun.err.count("Done "), 2);
    QCOMPARE(rerun.err.count(", repetition 2, fold "), 2);
}

void TestExperimentCli::secondRunOfTheFolderIsRefusedWhileTheFirstLasts()
{
    kova->setScript(kovaScript("await release\n"));
    QProcess first;
    first.setWorkingDirectory(dir->path());
    first.start(QStringLiteral(ONDREL_EXPERIMENT_PATH), runArguments(2));
    QVERIFY(first.waitForStarted());
    QByteArray said;
    connect(&first, &QProcess::readyReadStandardError, this,
            [&] { said += first.readAllStandardError(); });
    QTRY_VERIFY_WITH_TIMEOUT(said.contains("units to run"), runTimeout);

    const Result second = runProgram(runArguments(2));
    QCOMPARE(second.code, 2);
    QVERIFY2(second.err.contains(": another run uses the folder: ondrel-experiment, process " +
                                 QByteArray::number(first.processId()) + " on "),
             second.err.constData());
    QVERIFY(!second.err.contains("units to run"));
    // Reading the folder meanwhile is no run.
    QCOMPARE(runProgram({QStringLiteral("status"), QStringLiteral("e_experiment")}).code, 1);

    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(runTimeout));
    QCOMPARE(first.exitCode(), 128 + SIGTERM);
    kova->setScript(kovaScript());
    const Result third = runProgram(runArguments(2));
    QCOMPARE(third.code, 0);
}

void TestExperimentCli::folderOthersMayChangeRunsOnlyWhenDeclaredShared()
{
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("e_experiment")));
    QVERIFY(QFile::setPermissions(dir->filePath(QStringLiteral("e_experiment")),
                                  QFileDevice::Permissions(0x7777)));
    const Result refused = runProgram(runArguments(2));
    QCOMPARE(refused.code, 2);
    QVERIFY2(refused.err.contains("e_experiment: other users may write into it") &&
                 refused.err.contains("--shared-folder"),
             refused.err.constData());
    const Result shared = runProgram(runArguments(2) << QStringLiteral("--shared-folder"));
    QCOMPARE(shared.code, 0);
    QVERIFY(shared.err.contains("24 of 24 units to run"));
}

void TestExperimentCli::reportReplacesALinkNotItsTarget()
{
    QCOMPARE(runProgram(runArguments(4)).code, 0);
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("precious.csv"));
    writeTestFile(target, "precious");
    QVERIFY(QFile::link(target, dir->filePath(QStringLiteral("results.csv"))));
    QVERIFY(QFile::link(target, dir->filePath(QStringLiteral("units.csv"))));
    const Result report = runProgram({QStringLiteral("report"), QStringLiteral("e_experiment"),
                                      QStringLiteral("--csv"), QStringLiteral("results.csv"),
                                      QStringLiteral("--units"), QStringLiteral("units.csv")});
    QCOMPARE(report.code, 0);
    QCOMPARE(testFileContent(target), QByteArray("precious"));
    for (const char *name : {"results.csv", "units.csv"}) {
        const QFileInfo written(dir->filePath(QLatin1String(name)));
        QVERIFY(!written.isSymLink());
        QVERIFY(testFileContent(written.filePath()).contains("five"));
    }
    // A file that cannot be written says why.
    const Result refused = runProgram({QStringLiteral("report"), QStringLiteral("e_experiment"),
                                       QStringLiteral("--csv"), QStringLiteral("none/r.csv")});
    QCOMPARE(refused.code, 2);
    QVERIFY2(refused.err.contains("none/r.csv: the file cannot be written: ") &&
                 refused.err.contains("No such file or directory"),
             refused.err.constData());
}

void TestExperimentCli::progressBar_data()
{
    QTest::addColumn<int>("ended");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("failed");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0 << 120 << 0 << qint64(0) << "[..........]   0/120 units, 0:00";
    QTest::newRow("part") << 45 << 120 << 2 << qint64(65)
                          << "[###.......]  45/120 units, 2 failed, 1:05";
    QTest::newRow("done") << 120 << 120 << 1 << qint64(3725)
                          << "[##########] 120/120 units, 1 failed, 1:02:05";
    QTest::newRow("nothing to do") << 0 << 0 << 0 << qint64(0) << "[##########] 0/0 units, 0:00";
    QTest::newRow("on a cluster") << 2 << 100 << 0 << qint64(7)
                                  << "[..........]   2/100 units, 2 running, 96 pending, 0:07";
}

void TestExperimentCli::progressBar()
{
    QFETCH(int, ended);
    QFETCH(int, total);
    QFETCH(int, failed);
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    // On a cluster: two done, two running, the rest waiting for the array's limit.
    QMap<int, QString> states;
    if (total == 100) {
        for (int unit = 0; unit < total; ++unit)
            states.insert(unit, unit < 2   ? QStringLiteral("done")
                                : unit < 4 ? QStringLiteral("running on n1")
                                           : QStringLiteral("pending (JobArrayTaskLimit)"));
    }
    QCOMPARE(
        ProgressText::bar(ended, total, failed, seconds, 10, ProgressText::stateCounts(states)),
        text);
}

// Why units wait on a cluster: said once per set of reasons, with the counts of that moment.
void TestExperimentCli::pendingSummary_data()
{
    QTest::addColumn<QStringList>("states"); // unit 0, 1, ...
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("reasons");
    QTest::newRow("none pending") << QStringList{"running on n1", "done"} << ""
                                  << "";
    QTest::newRow("one") << QStringList{"done", "pending (Resources)"}
                         << "Waiting on the cluster: 1 unit pending (Resources); 1 done"
                         << "pending (Resources)";
    QTest::newRow("several reasons")
        << QStringList{"pending (Priority)", "pending (Resources)", "pending (Priority)",
                       "running on n1", "pending"}
        << "Waiting on the cluster: 2 units pending (Priority), 1 pending (Resources); 1 running"
        << "pending (Priority)|pending (Resources)";
    QTest::newRow("no reason yet") << QStringList{"pending", "pending"} << ""
                                   << "";
}

void TestExperimentCli::pendingSummary()
{
    QFETCH(QStringList, states);
    QFETCH(QString, summary);
    QFETCH(QString, reasons);
    QMap<int, QString> unitStates;
    for (int unit = 0; unit < states.size(); ++unit)
        unitStates.insert(unit, states[unit]);
    QCOMPARE(ProgressText::pendingSummary(unitStates), summary);
    QCOMPARE(ProgressText::pendingReasons(unitStates), reasons);
}

void TestExperimentCli::grownAndShrunkExperiment()
{
    QCOMPARE(runProgram(runArguments(8)).code, 0);
    const QByteArray record =
        testFileContent(dir->filePath("e_experiment/records/data2_variant2_rep2_fold3.json"));
    writeExperiment("maxstar(10).", 3, 3);
    Result result = runProgram(runArguments(8));
    QCOMPARE(result.code, 0);
    QVERIFY2(result.err.contains("e.json: 12 of 36 units to run"), result.err.constData());
    QCOMPARE(testFileContent(dir->filePath("e_experiment/records/data2_variant2_rep2_fold3.json")),
             record);

    writeExperiment("maxstar(10).", 1, 3);
    result = runProgram(runArguments(8));
    QCOMPARE(result.code, 2);
    QVERIFY2(result.err.contains("repetitions 2 to 3 are no longer in the experiment; the "
                                 "records of 24 finished unit(s) would be dropped\n"
                                 "Run it with --drop-removed"),
             result.err.constData());
    result = runProgram(runArguments(8) << QStringLiteral("--drop-removed"));
    QCOMPARE(result.code, 0);
    QVERIFY2(result.err.contains("Dropped the records of 24 unit(s): repetitions 2 to 3 are no "
                                 "longer in the experiment.\ne.json: 0 of 12 units to run"),
             result.err.constData());
    result = runProgram({QStringLiteral("status"), QStringLiteral("e_experiment")});
    QVERIFY(result.out.contains("Succeeded: 12; failed: 0; not run: 0"));
}

void TestExperimentCli::planBeyondTheLimitsIsRefusedBeforeAnythingIsMade_data()
{
    QTest::addColumn<int>("variants");
    QTest::addColumn<QString>("said");
    // 10^8 units, which planned at once took 3 GB.
    QTest::newRow("beyond the unit limit")
        << 10000 << "the experiment has 100000000 units, more than the 10000000";
    // Within the limit, but more than the program may have here.
    QTest::newRow("beyond the memory") << 100 << "units need about 1954 MB of memory to plan";
}

void TestExperimentCli::planBeyondTheLimitsIsRefusedBeforeAnythingIsMade()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's shadow memory does not start under an address-space limit");
#endif
    QFETCH(int, variants);
    QFETCH(QString, said);
    QByteArray objects = "concept_list([c(X)=.a,c(X)=.b]).\r\n";
    for (int i = 0; i < 100; ++i)
        objects += "object(o" + QByteArray::number(i) + ").\r\n";
    writeTestFile(dir->filePath(QStringLiteral("c.dat")), objects);
    QByteArray list;
    for (int i = 1; i <= variants; ++i)
        list += (i > 1 ? ", " : "") + QByteArray(R"({"name": "v)") + QByteArray::number(i) +
                R"(", "statements": []})";
    writeTestFile(dir->filePath(QStringLiteral("e.json")),
                  R"({"format": "ondrel-experiment", "version": 1, "dataFiles": ["c.dat"],
                      "variants": [)" +
                      list + R"(], "repetitions": 100, "folds": 100})");
    const Result result = runProgram(runArguments(4), rlim_t(768) << 20);
    QCOMPARE(result.code, 2);
    QVERIFY2(QString::fromUtf8(result.err).contains(said), result.err.constData());
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("e_experiment"))));
}

void TestExperimentCli::clusterWithoutSlurmsCommandsHasAStatusOfItsOwn()
{
    QProcess program;
    program.setWorkingDirectory(dir->path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), dir->filePath(QStringLiteral("tools")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ONDREL_EXPERIMENT_PATH),
                  runArguments(1) << QStringLiteral("--executor") << QStringLiteral("slurm"));
    QVERIFY(program.waitForFinished(runTimeout));
    QCOMPARE(program.exitCode(), 3);
    QVERIFY(program.readAllStandardError().contains("sbatch was not found on the PATH"));
}

void TestExperimentCli::folderThatCannotBeWrittenIsExplained_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");
    QTest::newRow("to be made on a read-only disk") << true << qt_error_string(EROFS);
    QTest::newRow("on a full disk") << false << qt_error_string(ENOSPC);
}

void TestExperimentCli::folderThatCannotBeWrittenIsExplained()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    SmallFileSystem disk;
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    // The folder as the user writes it: relative to the experiment file.
    const QString given = QDir(dir->path()).relativeFilePath(disk.filePath(QStringLiteral("out")));
    if (readOnly)
        QVERIFY(disk.makeReadOnly());
    else
        QVERIFY(QDir().mkpath(disk.filePath(QStringLiteral("out"))) && disk.fill());
    writeTestFile(dir->filePath(QStringLiteral("e.json")),
                  R"({"format": "ondrel-experiment", "version": 1, "dataFiles": ["a.dat"],
                      "variants": [{"name": "five", "statements": []}],
                      "repetitions": 1, "folds": 2, "folder": ")" +
                      given.toUtf8() + "\"}");
    const Result result = runProgram(runArguments(1));
    QCOMPARE(result.code, 2);
    const QString said = QString::fromUtf8(result.err);
    QVERIFY2(
        said.startsWith(
            QStringLiteral("e.json: %1 (%2): ").arg(given, disk.filePath(QStringLiteral("out")))),
        qPrintable(said));
    QVERIFY2(said.contains(reason), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("partitions")), qPrintable(said));
}

QTEST_MAIN(TestExperimentCli)
#include "tst_experimentcli.moc"
