#include "params/NumberText.h"

#include <charconv>
#include <limits>

namespace {

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

qsizetype digitsFrom(QByteArrayView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - at;
}

// Where the number that begins at `at` ends, or `at` when none begins there.
qsizetype decimalNumberEnd(QByteArrayView text, qsizetype at)
{
    qsizetype end = at;
    const qsizetype whole = digitsFrom(text, end);
    end += whole;
    qsizetype fraction = 0;
    if (end < text.size() && text[end] == '.') {
        fraction = digitsFrom(text, end + 1);
        if (whole > 0 || fraction > 0)
            end += 1 + fraction;
    }
    if (whole == 0 && fraction == 0)
        return at;
    // An exponent counts only with at least one digit after its sign.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        qsizetype digitsAt = end + 1;
        if (digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-'))
            ++digitsAt;
        const qsizetype exponent = digitsFrom(text, digitsAt);
        if (exponent > 0)
            end = digitsAt + exponent;
    }
    return end;
}

// Whether an out-of-range number is too large rather than too small: its first significant
// digit stands at a positive power of ten once the exponent is applied.
bool overflows(QByteArrayView number)
{
    qsizetype i = 0;
    while (i < number.size() && (number[i] == '0'))
        ++i;
    qint64 magnitude = 0;
    if (i < number.size() && isDigit(number[i])) {
        magnitude = digitsFrom(number, i);
    } else if (i < number.size() && number[i] == '.') {
        ++i;
        while (i < number.size() && number[i] == '0') {
            ++i;
            --magnitude;
        }
    }
    const qsizetype e = number.indexOf('e') >= 0 ? number.indexOf('e') : number.indexOf('E');
    if (e >= 0) {
        const QByteArrayView digits = number.sliced(e + 1);
        qint64 exponent = 0;
        const char *first = digits.data() + (digits.startsWith('+') ? 1 : 0);
        const auto [end, error] = std::from_chars(first, digits.data() + digits.size(), exponent);
        Q_UNUSED(end);
        if (error == std::errc::result_out_of_range)
            return !digits.startsWith('-');
        magnitude += exponent;
    }
    return magnitude > 0;
}

} // namespace

double leadingNumber(QByteArrayView text)
{
    qsizetype at = 0;
    while (at < text.size() && isCSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const qsizetype end = decimalNumberEnd(text, at);
    if (end == at)
        return 0.0;
    const QByteArrayView number = text.sliced(at, end - at);
    double value = 0.0;
    const auto [last, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                               std::chars_format::general);
    Q_UNUSED(last);
    if (error == std::errc::result_out_of_range)
        value = overflows(number) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

namespace {

// The digits from `at` on, as a magnitude that stops growing past `limit`.
qint64 digitsValue(QByteArrayView text, qsizetype at, qint64 limit)
{
    qint64 value = 0;
    for (; at < text.size() && isDigit(text[at]); ++at)
        value = qMin<qint64>(value * 10 + (text[at] - '0'), limit);
    return value;
}

} // namespace

qint32 leadingDigits(QByteArrayView text)
{
    return qint32(digitsValue(text, 0, std::numeric_limits<qint32>::max()));
}

qint32 leadingInteger(QByteArrayView text)
{
    qsizetype at = 0;
    while (at < text.size() && isCSpace(text[at]))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    if (negative)
        return qint32(-digitsValue(text, at, -qint64(std::numeric_limits<qint32>::min())));
    return qint32(digitsValue(text, at, std::numeric_limits<qint32>::max()));
}
