#include "experiment/Statistics.h"

#include <cmath>
#include <limits>

namespace Statistics {

namespace {

// The continued fraction of the incomplete beta function, by the modified Lentz method.
double betaContinuedFraction(double a, double b, double x)
{
    constexpr int maxTerms = 300;
    constexpr double epsilon = 1e-15;
    constexpr double tiny = 1e-300;
    const auto guarded = [](double value) { return std::fabs(value) < tiny ? tiny : value; };
    double c = 1;
    double d = 1 / guarded(1 - (a + b) * x / (a + 1));
    double fraction = d;
    for (int m = 1; m <= maxTerms; ++m) {
        const double even = m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
        d = 1 / guarded(1 + even * d);
        c = guarded(1 + even / c);
        fraction *= d * c;
        const double odd = -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
        d = 1 / guarded(1 + odd * d);
        c = guarded(1 + odd / c);
        const double step = d * c;
        fraction *= step;
        if (std::fabs(step - 1) < epsilon)
            break;
    }
    return fraction;
}

} // namespace

double mean(const QList<double> &values)
{
    if (values.isEmpty())
        return 0;
    double sum = 0;
    for (double value : values)
        sum += value;
    return sum / double(values.size());
}

double sampleDeviation(const QList<double> &values)
{
    if (values.size() < 2)
        return 0;
    const double centre = mean(values);
    double squares = 0;
    for (double value : values)
        squares += (value - centre) * (value - centre);
    return std::sqrt(squares / double(values.size() - 1));
}

double regularizedIncompleteBeta(double a, double b, double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    // The fraction converges quickly only below the mean; above it, use the symmetry.
    if (x < (a + 1) / (a + b + 2))
        return front * betaContinuedFraction(a, b, x) / a;
    return 1 - front * betaContinuedFraction(b, a, 1 - x) / b;
}

double studentTCdf(double t, double degrees)
{
    if (std::isinf(t))
        return t > 0 ? 1 : 0;
    const double tail =
        0.5 * regularizedIncompleteBeta(degrees / 2, 0.5, degrees / (degrees + t * t));
    return t > 0 ? 1 - tail : tail;
}

TTest correctedResampledTTest(const QList<double> &differences, double testToTrain)
{
    TTest test;
    const qsizetype n = differences.size();
    if (n < 2)
        return test;
    test.valid = true;
    test.degrees = double(n - 1);
    test.meanDifference = mean(differences);
    const double deviation = sampleDeviation(differences);
    const double variance = deviation * deviation;
    if (variance == 0) {
        // All differences alike: none at all is no difference, the same non-zero one every
        // time is as sure a difference as there can be.
        test.t = test.meanDifference == 0
                     ? 0
                     : std::copysign(std::numeric_limits<double>::infinity(), test.meanDifference);
        test.p = test.meanDifference == 0 ? 1 : 0;
        return test;
    }
    test.t = test.meanDifference / std::sqrt((1.0 / double(n) + testToTrain) * variance);
    // Both tails at once, which keeps small p-values exact.
    test.p = regularizedIncompleteBeta(test.degrees / 2, 0.5,
                                       test.degrees / (test.degrees + test.t * test.t));
    return test;
}

} // namespace Statistics
