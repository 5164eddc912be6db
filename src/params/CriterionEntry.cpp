#include "params/CriterionEntry.h"

#include "params/NumberText.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace {

// 0.1 in single precision, as a double: 0.100000001490116...
constexpr double toleranceStep = double(0.1f);
// Results closer to 0 than this, negative ones included, are written as 0.
constexpr double toleranceFloor = 0.00000149;

} // namespace

QByteArray criterionEntry(const QByteArray &name, CriterionGoal goal, const QByteArray &tolerance)
{
    return name + (goal == CriterionGoal::Minimize ? ",min," : ",max,") + tolerance;
}

QByteArray formatTolerance(double value)
{
    // As printf's %.3g writes it, but with a point whatever the program's locale.
    char digits[32];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 3);
    QByteArray text(digits, written.ptr - digits);
    if (!text.contains('.')) {
        const qsizetype exponent = text.indexOf('e');
        text.insert(exponent >= 0 ? exponent : text.size(), '.');
    }
    return text;
}

std::optional<QByteArray> decreasedTolerance(const QByteArray &tolerance)
{
    const double x = leadingNumber(tolerance);
    if (x <= 0.1)
        return std::nullopt;
    double result = x - toleranceStep;
    if (result < toleranceFloor)
        result = 0.0;
    return formatTolerance(result);
}

std::optional<QByteArray> increasedTolerance(const QByteArray &tolerance)
{
    const double x = leadingNumber(tolerance);
    if (x >= 1.0)
        return std::nullopt;
    double result = x + toleranceStep;
    if (result > 1.0)
        result = 1.0;
    return formatTolerance(result);
}

bool toleranceInRange(const QByteArray &tolerance)
{
    const double x = leadingNumber(tolerance);
    // Far outside the range anyway, and beyond what a float holds.
    if (std::fabs(x) > double(FLT_MAX))
        return false;
    const float t = float(x);
    return t >= 0.0f && t <= 1.0f;
}
