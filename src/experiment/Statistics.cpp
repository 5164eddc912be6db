#include "experiment/Statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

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

// P(a, x) by its power series, which converges quickly for x < a + 1.
double lowerGammaSeries(double a, double x)
{
    double term = 1 / a;
    double sum = term;
    for (int n = 1; n < 1000; ++n) {
        term *= x / (a + n);
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * 1e-16)
            break;
    }
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// Q(a, x) by its continued fraction (modified Lentz), which converges quickly for x > a + 1.
double upperGammaContinuedFraction(double a, double x)
{
    constexpr double tiny = 1e-300;
    const auto guarded = [](double value) { return std::fabs(value) < tiny ? tiny : value; };
    double b = x + 1 - a;
    double c = 1 / tiny;
    double d = 1 / guarded(b);
    double fraction = d;
    for (int n = 1; n < 1000; ++n) {
        const double an = -n * (n - a);
        b += 2;
        d = 1 / guarded(an * d + b);
        c = guarded(b + an / c);
        const double step = d * c;
        fraction *= step;
        if (std::fabs(step - 1) < 1e-16)
            break;
    }
    return fraction * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

double normalDensity(double x)
{
    return std::exp(-x * x / 2) / std::sqrt(2 * M_PI);
}

double normalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// P(R <= q) for the range R of k standard normal values:
// k ∫ φ(x) (Φ(x + q) - Φ(x))^(k-1) dx, by Simpson's rule where the density is not negligible.
double studentizedRangeCdf(int k, double q)
{
    constexpr int intervals = 2000;
    constexpr double from = -9;
    constexpr double to = 9;
    const double step = (to - from) / intervals;
    double sum = 0;
    for (int i = 0; i <= intervals; ++i) {
        const double x = from + i * step;
        const double weight = i == 0 || i == intervals ? 1 : (i % 2 == 1 ? 4 : 2);
        sum += weight * normalDensity(x) * std::pow(normalCdf(x + q) - normalCdf(x), k - 1);
    }
    return k * sum * step / 3;
}

} // namespace

double regularizedUpperGamma(double a, double x)
{
    if (x <= 0)
        return 1;
    if (std::isinf(x))
        return 0;
    if (x < a + 1)
        return 1 - lowerGammaSeries(a, x);
    return upperGammaContinuedFraction(a, x);
}

double chiSquareUpperTail(double x, double degrees)
{
    return regularizedUpperGamma(degrees / 2, x / 2);
}

double fUpperTail(double f, double d1, double d2)
{
    if (f <= 0)
        return 1;
    if (std::isinf(f))
        return 0;
    return regularizedIncompleteBeta(d2 / 2, d1 / 2, d2 / (d2 + d1 * f));
}

double normalUpperTail(double z)
{
    return 0.5 * std::erfc(z / std::sqrt(2.0));
}

double studentizedRangeQuantile(int k, double alpha)
{
    // The range grows with k but stays below 10 for any k a table of variants can have.
    double low = 0;
    double high = 10;
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        (studentizedRangeCdf(k, middle) < 1 - alpha ? low : high) = middle;
    }
    return (low + high) / 2;
}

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

double studentTQuantile(double probability, double degrees)
{
    if (probability < 0.5)
        return -studentTQuantile(1 - probability, degrees);
    // Bisection on the distribution: slow but sure, and a report needs a handful.
    double low = 0;
    double high = 1;
    while (studentTCdf(high, degrees) < probability && high < 1e12)
        high *= 2;
    for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
        const double middle = (low + high) / 2;
        (studentTCdf(middle, degrees) < probability ? low : high) = middle;
    }
    return (low + high) / 2;
}

QList<double> holmAdjusted(const QList<double> &p)
{
    QList<qsizetype> order(p.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&p](qsizetype a, qsizetype b) { return p[a] < p[b]; });
    const qsizetype m = p.size();
    QList<double> adjusted(m);
    double running = 0;
    for (qsizetype i = 0; i < m; ++i) {
        running = std::max(running, std::min(1.0, double(m - i) * p[order[i]]));
        adjusted[order[i]] = running;
    }
    return adjusted;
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
        test.low = test.high = test.meanDifference;
        return test;
    }
    const double error = std::sqrt((1.0 / double(n) + testToTrain) * variance);
    test.t = test.meanDifference / error;
    const double reach = studentTQuantile(0.975, test.degrees) * error;
    test.low = test.meanDifference - reach;
    test.high = test.meanDifference + reach;
    // Both tails at once, which keeps small p-values exact.
    test.p = regularizedIncompleteBeta(test.degrees / 2, 0.5,
                                       test.degrees / (test.degrees + test.t * test.t));
    return test;
}

} // namespace Statistics
