#include "experiment/CrossValidationFigures.h"

#include "experiment/Statistics.h"

#include <functional>

namespace {

CrossValidationFigures::Spread spreadOf(const QList<double> &values)
{
    CrossValidationFigures::Spread spread;
    if (values.isEmpty())
        return spread;
    for (double value : values)
        spread.mean += value;
    spread.mean /= double(values.size());
    spread.deviation = Statistics::sampleDeviation(values);
    return spread;
}

} // namespace

CrossValidationFigures::CrossValidationFigures(const QList<FoldResult> &folds)
{
    QList<const FoldResult *> doneFolds;
    for (const FoldResult &fold : folds) {
        if (fold.state == FoldResult::State::Done)
            doneFolds << &fold;
    }
    done = int(doneFolds.size());
    const auto column = [&](const std::function<double(const FoldResult &)> &value) {
        QList<double> values;
        for (const FoldResult *fold : doneFolds)
            values << value(*fold);
        return spreadOf(values);
    };
    objectsColumn = column([](const FoldResult &f) { return double(f.recognition.objects); });
    correctColumn = column([](const FoldResult &f) { return double(f.recognition.correct); });
    accuracyColumn = column([](const FoldResult &f) { return f.accuracy(); });
    rulesColumn = column([](const FoldResult &f) { return double(f.rules.rules); });
    literalsColumn = column([](const FoldResult &f) { return double(f.rules.literals); });
    secondsColumn = column([](const FoldResult &f) { return f.seconds; });

    for (const FoldResult *fold : doneFolds) {
        totalObjects += fold->recognition.objects;
        totalCorrect += fold->recognition.correct;
        ruleSum += fold->rules.rules;
        literalSum += fold->rules.literals;
        secondSum += fold->seconds;
        for (const QString &value : fold->recognition.concepts) {
            if (!conceptOrder.contains(value))
                conceptOrder << value;
        }
        for (const auto &[given, predicted] : fold->recognition.outcomes) {
            for (const QString &value : {given, predicted}) {
                if (!conceptOrder.contains(value))
                    conceptOrder << value;
            }
        }
    }
    const qsizetype size = conceptOrder.size();
    matrix.fill(0, size * size);
    for (const FoldResult *fold : doneFolds) {
        for (const auto &[given, predicted] : fold->recognition.outcomes)
            ++matrix[conceptOrder.indexOf(given) * size + conceptOrder.indexOf(predicted)];
    }
}

double CrossValidationFigures::pooledAccuracy() const
{
    return totalObjects > 0 ? 100.0 * totalCorrect / totalObjects : 0;
}

int CrossValidationFigures::confusion(int given, int predicted) const
{
    const qsizetype size = conceptOrder.size();
    if (given < 0 || predicted < 0 || given >= size || predicted >= size)
        return 0;
    return matrix[given * size + predicted];
}
