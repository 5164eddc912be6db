#include "experiment/ExperimentSummary.h"
#include "experiment/RankStatistics.h"
#include "experiment/ReportFormats.h"

#include <QTest>

namespace {

// Two data files, three variants; "wide" is better than the baseline on vote.dat, "narrow"
// worse on soy_bean.dat, and the first and third tie on soy_bean.dat to two decimals.
ExperimentSummary summaryOf()
{
    ExperimentSummary summary;
    Experiment &experiment = summary.experiment;
    experiment.dataFiles = {QStringLiteral("/d/vote.dat"), QStringLiteral("/d/soy_bean.dat")};
    experiment.variants = {{QStringLiteral("base"), {}},
                           {QStringLiteral("narrow & 5%"), {}},
                           {QStringLiteral("wide"), {}}};
    experiment.repetitions = 2;
    experiment.folds = 3;
    const double means[2][3] = {{90, 85.5, 95.25}, {70.004, 60, 70.001}};
    const ExperimentSummary::Mark marks[2][3] = {
        {ExperimentSummary::Mark::Baseline, ExperimentSummary::Mark::Neither,
         ExperimentSummary::Mark::Better},
        {ExperimentSummary::Mark::Baseline, ExperimentSummary::Mark::Worse,
         ExperimentSummary::Mark::Neither}};
    summary.cells = QList<QList<ExperimentSummary::Cell>>(2, QList<ExperimentSummary::Cell>(3));
    for (int d = 0; d < 2; ++d) {
        for (int v = 0; v < 3; ++v) {
            ExperimentSummary::Cell &cell = summary.cells[d][v];
            cell.units = 6;
            cell.accuracyMean = means[d][v];
            cell.accuracyDeviation = 1.5;
            cell.mark = marks[d][v];
        }
    }
    return summary;
}

} // namespace

class TestReportFormats : public QObject
{
    Q_OBJECT

private slots:
    void formatNames_data();
    void formatNames();
    void latexTable();
    void latexTableWithRanks();
    void latexEscapesNames_data();
    void latexEscapesNames();
    void markdownTables();
};

void TestReportFormats::formatNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format"); // -1 for none
    QTest::newRow("tsv") << "tsv" << int(ReportFormats::Format::Tsv);
    QTest::newRow("csv") << "csv" << int(ReportFormats::Format::Csv);
    QTest::newRow("markdown") << "markdown" << int(ReportFormats::Format::Markdown);
    QTest::newRow("latex") << "latex" << int(ReportFormats::Format::Latex);
    QTest::newRow("capitals") << "LaTeX" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestReportFormats::formatNames()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    const std::optional<ReportFormats::Format> got = ReportFormats::formatNamed(name);
    QCOMPARE(got ? int(*got) : -1, format);
}

void TestReportFormats::latexTable()
{
    const QByteArray expected =
        "% Needs \\usepackage{booktabs}.\n"
        "\\begin{table}[htbp]\n"
        "\\centering\n"
        "\\begin{tabular}{lrrr}\n"
        "\\toprule\n"
        "Data file & base & narrow \\& 5\\% & wide \\\\\n"
        "\\midrule\n"
        "vote.dat & 90.00 $\\pm$ 1.50 & 85.50 $\\pm$ 1.50 & \\textbf{95.25 $\\pm$ 1.50} "
        "$\\uparrow$ \\\\\n"
        "soy\\_bean.dat & \\textbf{70.00 $\\pm$ 1.50} & 60.00 $\\pm$ 1.50 $\\downarrow$ & "
        "\\textbf{70.00 $\\pm$ 1.50} \\\\\n"
        "\\bottomrule\n"
        "\\end{tabular}\n"
        "\\par\\smallskip\n"
        "{\\footnotesize Mean accuracy (\\%) $\\pm$ sample standard deviation over 2 $\\times$ 3 "
        "folds; higher is better, the best mean of each row in bold. $\\uparrow$ significantly "
        "better, $\\downarrow$ significantly worse than base, the baseline, by the corrected "
        "resampled t-test at 0.05.}\n"
        "\\end{table}\n";
    const ExperimentSummary summary = summaryOf();
    QCOMPARE(ReportFormats::toLatex(summary, nullptr), expected);
    QCOMPARE(ReportFormats::report(ReportFormats::Format::Latex, summary, false), expected);
    ExperimentSummary corrected = summary;
    corrected.experiment.holmCorrection = true;
    QByteArray holm = expected;
    holm.replace("t-test at 0.05.}", "t-test at 0.05 with Holm's correction across the variants "
                                     "compared with it on each data file.}");
    QCOMPARE(ReportFormats::toLatex(corrected, nullptr), holm);
}

// Ranks 2, 3, 1 and 1, 3, 2 (70.004 above 70.001, though both print as 70.00): average 1.5,
// 3, 1.5. Friedman chi-square = 12·2 / (3·4) · (2.25 + 9 + 2.25 - 12) = 3 on 2 degrees,
// p = exp(-1.5) = 0.2231; Iman-Davenport F = 1·3 / (2·2 - 3) = 3 on 2 and 2 degrees,
// p = (1 + 2·3/2)^-1 = 0.25; CD = 2.344 · sqrt(3·4 / (6·2)) = 2.344.
void TestReportFormats::latexTableWithRanks()
{
    const ExperimentSummary summary = summaryOf();
    const QByteArray got = ReportFormats::report(ReportFormats::Format::Latex, summary, true);
    QVERIFY2(got.contains("\\midrule\nAverage rank & 1.500 & 3.000 & 1.500 \\\\\n"
                          "\\bottomrule\n"),
             got.constData());
    QVERIFY2(got.contains(" Average ranks over 2 data files, 1 the best: Friedman $\\chi^2_F = "
                          "3.000$, $p = 0.2231$; Iman--Davenport $F_F = 3.000$, $p = 0.2500$; "
                          "Nemenyi's critical difference 2.344 at 0.05.}\n\\end{table}\n"),
             got.constData());
}

void TestReportFormats::latexEscapesNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("specials") << "a&b%c$d#e_f{g}h" << QByteArray("a\\&b\\%c\\$d\\#e\\_f\\{g\\}h");
    QTest::newRow("no command") << "~^\\"
                                << QByteArray(
                                       "\\textasciitilde{}\\textasciicircum{}\\textbackslash{}");
    // OT1 would print ¡, ¿ and — for them.
    QTest::newRow("angles and bar")
        << "<5>|" << QByteArray("\\textless{}5\\textgreater{}\\textbar{}");
    // Read as the optional argument of the \\ before it.
    QTest::newRow("leading bracket") << "[x]" << QByteArray("{[}x]");
    QTest::newRow("control characters") << "a\tb\nc" << QByteArray("a b c");
}

// The names stand at the start of a row, as a data file's does, and in the header.
void TestReportFormats::latexEscapesNames()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, escaped);
    ExperimentSummary summary = summaryOf();
    summary.experiment.dataFiles[1] = QStringLiteral("/d/") + name + QStringLiteral(".dat");
    summary.experiment.variants[2].name = name;
    const QByteArray latex = ReportFormats::toLatex(summary, nullptr);
    QVERIFY2(latex.contains(" & " + escaped + " \\\\\n\\midrule\n"), latex.constData());
    QVERIFY2(latex.contains("\\\\\n" + escaped + ".dat & "), latex.constData());
}

void TestReportFormats::markdownTables()
{
    const QList<ReportFormats::Table> tables{
        {{QStringLiteral("A line of text.")}, {QStringLiteral("Another.")}},
        {{QStringLiteral("Variant"), QStringLiteral("p")},
         {QStringLiteral("a|b"), QStringLiteral("0.5")},
         {QStringLiteral("tab\there")}}};
    QCOMPARE(ReportFormats::toMarkdown(tables), QByteArray("A line of text.  \n"
                                                           "Another.  \n"
                                                           "\n"
                                                           "| Variant | p |\n"
                                                           "| --- | --- |\n"
                                                           "| a\\|b | 0.5 |\n"
                                                           "| tab here |  |\n"));
}

QTEST_GUILESS_MAIN(TestReportFormats)
#include "tst_reportformats.moc"
