#include "dialogs/CriticalDifferenceView.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/RankGroup.h"
#include "experiment/RankStatistics.h"
#include "experiment/RankTables.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QTest>
#include <QXmlStreamReader>

namespace {

using Groups = QList<QList<int>>;

// Average ranks and a critical difference as the rank tests would leave them.
RankStatistics rankedAs(const QList<double> &averageRanks, double criticalDifference)
{
    RankStatistics statistics;
    statistics.averageRanks = averageRanks;
    statistics.criticalDifference = criticalDifference;
    statistics.rankedDataFiles = {0, 1};
    return statistics;
}

QStringList namesOf(qsizetype count)
{
    QStringList names;
    for (qsizetype v = 0; v < count; ++v)
        names << QStringLiteral("V%1").arg(v + 1);
    return names;
}

QStringList childNames(QWidget *widget)
{
    QAccessibleInterface *diagram = QAccessible::queryAccessibleInterface(widget);
    QStringList names;
    for (int i = 0; i < diagram->childCount(); ++i)
        names << diagram->child(i)->text(QAccessible::Name);
    return names;
}

} // namespace

class TestCriticalDifference : public QObject
{
    Q_OBJECT

private slots:
    void diagramAndTableShowTheSameGroups_data();
    void diagramAndTableShowTheSameGroups();
    void partsAreNamedForScreenReaders();
    void withoutRanksTheTablesSentenceStandsInstead();
    void picturesAreWellFormed();
};

void TestCriticalDifference::diagramAndTableShowTheSameGroups_data()
{
    QTest::addColumn<QList<double>>("averageRanks");
    QTest::addColumn<double>("criticalDifference");
    QTest::addColumn<Groups>("groups"); // best first, as the diagram's bars run

    // Demšar (2006), section 3.2.4: C4.5, C4.5+m, C4.5+cf, C4.5+m+cf on 14 data sets.
    const QList<double> demsar{44 / 14.0, 28 / 14.0, 40.5 / 14.0, 27.5 / 14.0};
    QTest::newRow("Demšar at 0.05: no difference")
        << demsar << RankStatistics::criticalDifferenceOf(4, 14, 0.05) << Groups{{3, 1, 2, 0}};
    QTest::newRow("Demšar at 0.10: C4.5+m+cf apart from C4.5")
        << demsar << RankStatistics::criticalDifferenceOf(4, 14, 0.10) << Groups{{3, 1, 2}, {2, 0}};
    QTest::newRow("all apart") << QList<double>{1, 2, 3} << 0.5 << Groups{};
    QTest::newRow("a chain of overlapping pairs")
        << QList<double>{1, 1.8, 2.6, 3.4} << 1.0 << Groups{{0, 1}, {1, 2}, {2, 3}};
    // A difference of exactly the critical difference is significant; the run from the third
    // variant lies inside the one from the second.
    QTest::newRow("the critical difference itself parts")
        << QList<double>{1, 1.25, 2.5, 2.6} << 1.5 << Groups{{0, 1}, {1, 2, 3}};
    QTest::newRow("ties out of order") << QList<double>{3, 1.5, 1.5, 4} << 1.0 << Groups{{1, 2}};
    QTest::newRow("two variants, one group") << QList<double>{1.25, 1.75} << 3.0 << Groups{{0, 1}};
}

void TestCriticalDifference::diagramAndTableShowTheSameGroups()
{
    QFETCH(QList<double>, averageRanks);
    QFETCH(double, criticalDifference);
    QFETCH(Groups, groups);
    const RankStatistics statistics = rankedAs(averageRanks, criticalDifference);
    const QStringList names = namesOf(averageRanks.size());

    CriticalDifferenceView view;
    view.setStatistics(statistics, names);
    Groups drawn;
    for (const RankGroup &group : view.groups())
        drawn << group.variants;
    QCOMPARE(drawn, groups);

    ExperimentSummary summary;
    for (const QString &name : names)
        summary.experiment.variants << ExperimentVariant{name, {}};
    const RankTables::Table table = RankTables::groupTable(summary, statistics);
    QStringList tabled;
    for (qsizetype row = 1; row < table.size(); ++row) {
        if (!table[row][1].isEmpty() && table[row][0] != QLatin1String("none"))
            tabled << table[row][1];
    }
    QStringList expected;
    QStringList described;
    for (const QList<int> &group : groups) {
        QStringList members;
        for (int variant : group)
            members << names[variant];
        expected << members.join(QStringLiteral(", "));
        described << QStringLiteral("Group: %1 (ranks differ by less than the critical "
                                    "difference %2)")
                         .arg(expected.last(), QString::number(criticalDifference, 'f', 3));
    }
    QCOMPARE(tabled, expected);
    QStringList named;
    for (const QString &name : childNames(&view)) {
        if (name.startsWith(QStringLiteral("Group: ")))
            named << name;
    }
    QCOMPARE(named, described);
}

void TestCriticalDifference::partsAreNamedForScreenReaders()
{
    RankStatistics statistics = rankedAs({2.5, 1.25, 2.25}, 1.5);
    statistics.significance = 0.1;
    statistics.notes = {QStringLiteral("c.dat has failed units (1 of B); left out of the rank "
                                       "tests.")};
    CriticalDifferenceView view;
    view.setStatistics(statistics, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    view.resize(view.sizeHint());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(childNames(&view),
             (QStringList{QStringLiteral("B: average rank 1.250"),
                          QStringLiteral("C: average rank 2.250"),
                          QStringLiteral("A: average rank 2.500"),
                          QStringLiteral("Critical difference at 0.1: 1.500"),
                          QStringLiteral("Group: B, C, A (ranks differ by less than the "
                                         "critical difference 1.500)"),
                          statistics.notes.first()}));

    // Each part stands where it is drawn, inside the view, and is found there.
    QAccessibleInterface *diagram = QAccessible::queryAccessibleInterface(&view);
    QCOMPARE(diagram->role(), QAccessible::Chart);
    const QRect whole(view.mapToGlobal(QPoint(0, 0)), view.size());
    for (int i = 0; i < diagram->childCount(); ++i) {
        QAccessibleInterface *part = diagram->child(i);
        QCOMPARE(diagram->indexOfChild(part), i);
        QVERIFY2(whole.contains(part->rect()), qPrintable(part->text(QAccessible::Name)));
    }
    const QRect group = diagram->child(4)->rect();
    QCOMPARE(diagram->childAt(group.center().x(), group.center().y()), diagram->child(4));

    // New results that have fewer parts leave the extra ones invalid, not stale.
    view.setStatistics(rankedAs({1, 2}, 0.5), {QStringLiteral("A"), QStringLiteral("B")});
    QCOMPARE(diagram->childCount(), 3);
    QVERIFY(!diagram->child(2)->text(QAccessible::Name).startsWith(QStringLiteral("Group")));
}

void TestCriticalDifference::withoutRanksTheTablesSentenceStandsInstead()
{
    ExperimentSummary summary;
    summary.experiment.dataFiles = {QStringLiteral("/d/a.dat"), QStringLiteral("/d/b.dat")};
    summary.experiment.variants = {{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}};
    summary.cells = QList<QList<ExperimentSummary::Cell>>(2, QList<ExperimentSummary::Cell>(2));
    for (auto &row : summary.cells) {
        for (ExperimentSummary::Cell &cell : row) {
            cell.units = 3;
            cell.accuracyMean = 80;
        }
    }
    summary.cells[1][1].failed = 1;
    const RankStatistics statistics = RankStatistics::of(summary);
    QVERIFY(!statistics.ranked());
    const RankTables::Table heading = RankTables::headingTable(summary, statistics);

    CriticalDifferenceView view;
    view.setStatistics(statistics, {QStringLiteral("A"), QStringLiteral("B")});
    QStringList sentences;
    for (qsizetype row = 1; row < heading.size(); ++row)
        sentences << heading[row].first();
    QCOMPARE(view.unrankedText(), sentences.join(QLatin1Char('\n')));
    QCOMPARE(childNames(&view), QStringList{view.unrankedText()});
    view.resize(view.sizeHint());
    QVERIFY(view.grab().width() > 0);
}

void TestCriticalDifference::picturesAreWellFormed()
{
    const QStringList names{QStringLiteral("base"), QStringLiteral("m & <cf>"),
                            QStringLiteral("Größe"), QStringLiteral("wide")};
    CriticalDifferenceView view;
    view.setStatistics(rankedAs({3.143, 2.0, 2.893, 1.964}, 1.25), names);

    const QByteArray svg = view.toSvg();
    QXmlStreamReader reader(svg);
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCharacters())
            text += reader.text();
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    for (const QString &name : names)
        QVERIFY2(text.contains(name), qPrintable(name));
    QVERIFY(text.contains(QStringLiteral("CD = 1.25 at 0.05")));

    const QByteArray pdf = view.toPdf();
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    QVERIFY(pdf.size() > 1000);
}

QTEST_MAIN(TestCriticalDifference)
#include "tst_criticaldifference.moc"
