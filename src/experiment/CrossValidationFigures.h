#pragma once

#include "experiment/FoldResult.h"

#include <QList>
#include <QStringList>

// The figures over the folds that succeeded: per column the mean and the sample standard
// deviation (dividing by n - 1, as the experiment report does), the pooled accuracy (all
// correct objects over all objects) and the pooled confusion matrix.
class CrossValidationFigures
{
public:
    struct Spread
    {
        double mean = 0;
        double deviation = 0;
    };

    explicit CrossValidationFigures(const QList<FoldResult> &folds);

    int foldsDone() const { return done; }
    int objects() const { return totalObjects; }
    int correct() const { return totalCorrect; }
    double pooledAccuracy() const;

    Spread objectsSpread() const { return objectsColumn; }
    Spread correctSpread() const { return correctColumn; }
    Spread accuracy() const { return accuracyColumn; }
    Spread rules() const { return rulesColumn; }
    Spread literals() const { return literalsColumn; }
    Spread seconds() const { return secondsColumn; }
    int totalRules() const { return ruleSum; }
    int totalLiterals() const { return literalSum; }
    double totalSeconds() const { return secondSum; }

    // Rows are the given concept, columns the predicted one, both in this order.
    QStringList concepts() const { return conceptOrder; }
    int confusion(int given, int predicted) const;

private:
    int done = 0;
    int totalObjects = 0;
    int totalCorrect = 0;
    int ruleSum = 0;
    int literalSum = 0;
    double secondSum = 0;
    Spread objectsColumn;
    Spread correctColumn;
    Spread accuracyColumn;
    Spread rulesColumn;
    Spread literalsColumn;
    Spread secondsColumn;
    QStringList conceptOrder;
    QList<int> matrix; // conceptOrder.size() squared, row by row
};
