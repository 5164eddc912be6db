#pragma once

#include <QList>

// The statistics of an experiment's comparisons, on plain numbers.
namespace Statistics {

double mean(const QList<double> &values);
// The sample standard deviation (dividing by n - 1); 0 for fewer than two values.
double sampleDeviation(const QList<double> &values);

// The regularized incomplete beta function I_x(a, b), for a, b > 0 and 0 <= x <= 1.
double regularizedIncompleteBeta(double a, double b, double x);
// P(T <= t) for Student's t distribution with `degrees` degrees of freedom (> 0).
double studentTCdf(double t, double degrees);

struct TTest
{
    bool valid = false; // at least two differences
    double meanDifference = 0;
    double t = 0;       // infinite when every difference is the same non-zero value
    double degrees = 0; // n - 1
    double p = 1;       // two-sided
};

// Nadeau and Bengio's corrected resampled t-test on the paired differences of n = r·k runs:
// t = mean / sqrt((1/n + testToTrain) · s²), with testToTrain = n_test / n_train and s² the
// sample variance of the differences, on n - 1 degrees of freedom. testToTrain 0 is the
// ordinary paired t-test.
TTest correctedResampledTTest(const QList<double> &differences, double testToTrain);

} // namespace Statistics
