// Lexicographic ranking of candidates with tolerances, as best_lef and ps_lef apply it, and the
// significance test the search asks of each candidate.
#include "kova/Criteria.h"
#include "kova/LearnerMath.h"
#include "kova/SignificanceMemo.h"

#include <QTest>

using kova::CriterionValues;

// Runs kova::bestByCriteria on small hand-made tables and compares the chosen indices, in order,
// with the expected ones. A row gives its candidates as number triples and its criteria as text,
// name,direction,tolerance entries joined by semicolons; ranking() converts both before the call.
// Expected numbers are positions in the row's candidate list.
Q_DECLARE_METATYPE(std::vector<std::size_t>)

class TestKovaCriteria : public QObject
{
    Q_OBJECT

private:
    static CriterionValues candidate(double poscov, double negcov, double numlet)
    {
        CriterionValues values{};
        values[kova::Poscov] = poscov;
        values[kova::Negcov] = negcov;
        values[kova::Numlet] = numlet;
        return values;
    }

private slots:
    void ranking_data()
    {
        QTest::addColumn<QList<QList<double>>>("candidates"); // poscov, negcov, numlet
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("ties keep generation order")
            << QList<QList<double>>{{3, 0, 1}, {5, 0, 1}, {5, 0, 2}, {1, 0, 1}} << "poscov,max,0"
            << 2 << QList<int>{1, 2};
        QTest::newRow("no tolerance: the best alone")
            << QList<QList<double>>{{10, 0, 3}, {9, 0, 1}, {5, 0, 1}} << "poscov,max,0;numlet,min,0"
            << 1 << QList<int>{0};
        QTest::newRow("tolerance lets the next criterion decide")
            << QList<QList<double>>{{10, 0, 3}, {9, 0, 1}, {5, 0, 1}}
            << "poscov,max,0.2;numlet,min,0" << 1 << QList<int>{1};
        QTest::newRow("tolerance is a share of the spread")
            << QList<QList<double>>{{10, 0, 3}, {8, 0, 1}, {5, 0, 1}}
            << "poscov,max,0.2;numlet,min,0" << 1 << QList<int>{0};
        QTest::newRow("minimised criterion")
            << QList<QList<double>>{{4, 2, 1}, {4, 0, 1}, {4, 1, 1}} << "negcov,min,0" << 3
            << QList<int>{1, 2, 0};
        QTest::newRow("rounds rank the rest")
            << QList<QList<double>>{{1, 0, 1}, {5, 0, 1}, {3, 0, 1}} << "poscov,max,0" << 3
            << QList<int>{1, 2, 0};
        QTest::newRow("the window stays until its best is taken")
            << QList<QList<double>>{{10, 0, 3}, {6, 0, 1}, {5, 0, 1}, {1, 0, 1}}
            << "poscov,max,0.5;numlet,min,0" << 4 << QList<int>{1, 0, 2, 3};
        QTest::newRow("the window moves when its worst is taken")
            << QList<QList<double>>{{4, 0, 2}, {1, 0, 1}, {3, 0, 2}, {2, 0, 3}}
            << "poscov,max,1;numlet,min,0" << 4 << QList<int>{1, 0, 2, 3};
        QTest::newRow("no criteria: generation order")
            << QList<QList<double>>{{1, 0, 1}, {5, 0, 1}} << "" << 2 << QList<int>{0, 1};
        QTest::newRow("more asked for than there are") << QList<QList<double>>{{2, 0, 1}, {1, 0, 1}}
                                                       << "poscov,max,0" << 5 << QList<int>{0, 1};
        QTest::newRow("a third criterion breaks the tie of two")
            << QList<QList<double>>{{5, 1, 3}, {5, 1, 1}, {5, 2, 1}}
            << "poscov,max,0;negcov,min,0;numlet,min,0" << 2 << QList<int>{1, 0};
        QTest::newRow("an unknown criterion is passed over")
            << QList<QList<double>>{{1, 0, 1}, {5, 0, 1}} << "bogus,min,0;poscov,max,0" << 1
            << QList<int>{1};
    }

    void ranking()
    {
        QFETCH(QList<QList<double>>, candidates);
        QFETCH(QString, criteria);
        QFETCH(int, count);
        QFETCH(QList<int>, expected);
        std::vector<CriterionValues> values;
        for (const QList<double> &c : candidates)
            values.push_back(candidate(c[0], c[1], c[2]));
        std::vector<tools::Criterion> list;
        // Skipping empty parts turns "" into an empty list; otherwise fields[1] would be read from
        // an entry with one field.
        for (const QString &entry : criteria.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList fields = entry.split(QLatin1Char(','));
            list.push_back(
                {fields[0].toStdString(), fields[1] == QLatin1String("max"), fields[2].toDouble()});
        }
        QList<int> chosen;
        for (std::size_t index : kova::bestByCriteria(values, list, std::size_t(count)))
            chosen.append(int(index));
        QCOMPARE(chosen, expected);
    }

    // Kept answers must be those worked out, also for counts beyond the table and for searches
    // too large to keep any.
    void significanceAnswersAsComputed_data()
    {
        QTest::addColumn<int>("positives");
        QTest::addColumn<int>("negatives");
        QTest::newRow("a table") << 60 << 27;
        QTest::newRow("no negatives") << 12 << 0;
        QTest::newRow("too large to keep") << 5000 << 3000;
    }

    void significanceAnswersAsComputed()
    {
        QFETCH(int, positives);
        QFETCH(int, negatives);
        kova::SignificanceMemo memo;
        memo.reset(positives, negatives);
        const double all = positives + negatives;
        for (int round = 0; round < 2; ++round) {
            for (int p = 1; p <= std::min(positives, 70) + 2; ++p) {
                for (int n = 0; n <= std::min(negatives, 40) + 2; ++n) {
                    const bool expected =
                        double(p) / (p + n) > positives / all &&
                        kova::likelihoodRatio(p, n, positives, negatives) >= kova::significance;
                    QCOMPARE(memo.significant(p, n), expected);
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestKovaCriteria)
#include "tst_kova_criteria.moc"
