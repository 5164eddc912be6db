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

// The regularized upper incomplete gamma function Q(a, x) = Γ(a, x) / Γ(a), for a > 0, x >= 0.
double regularizedUpperGamma(double a, double x);
// P(X > x) for the chi-square distribution with `degrees` degrees of freedom.
double chiSquareUpperTail(double x, double degrees);
// P(X > f) for Fisher's F distribution with d1 and d2 degrees of freedom.
double fUpperTail(double f, double d1, double d2);
// P(Z > z) for the standard normal distribution.
double normalUpperTail(double z);
// The upper alpha point of the studentized range of k standard normal values (infinite
// degrees of freedom), for k >= 2 and 0 < alpha < 1.
double studentizedRangeQuantile(int k, double alpha);

// The t with P(T <= t) = probability, for 0 < probability < 1.
double studentTQuantile(double probability, double degrees);

// Holm's step-down adjusted p-values of a family of tests, in the order given: the i-th
// smallest p times (m - i + 1), kept from falling below the one before and capped at 1.
QList<double> holmAdjusted(const QList<double> &p);

struct TTest
{
    bool valid = false; // at least two differences
    double meanDifference = 0;
    double t = 0;       // infinite when every difference is the same non-zero value
    double degrees = 0; // n - 1
    double p = 1;       // two-sided
    // The 95 % interval of the mean difference, from the same corrected variance.
    double low = 0;
    double high = 0;
};

// Nadeau and Bengio's corrected resampled t-test on the paired differences of n = r·k runs:
// t = mean / sqrt((1/n + testToTrain) · s²), with testToTrain = n_test / n_train and s² the
// sample variance of the differences, on n - 1 degrees of freedom. testToTrain 0 is the
// ordinary paired t-test.
TTest correctedResampledTTest(const QList<double> &differences, double testToTrain);

} // namespace Statistics
