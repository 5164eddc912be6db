// Lexicographic ranking of candidates with tolerances, as best_lef and ps_lef apply it.
#include "kova/Criteria.h"

#include <QTest>

using kova::CriterionValues;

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
};

QTEST_GUILESS_MAIN(TestKovaCriteria)
#include "tst_kova_criteria.moc"
