/*
 * Checks the functions that read, format, step and range-check a criterion's tolerance, which is
 * kept as text throughout. Most tests are tables: a function ending in _data supplies the rows,
 * and its namesake runs once for each. The rows are independent, except that
 * stepsAllTheWayUpAndDown() feeds each result into the next call, so that reading, stepping and
 * formatting are tested together.
 */
#include "params/CriterionEntry.h"
#include "params/NumberText.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestCriterionEntry : public QObject
{
    Q_OBJECT

private slots:
    void leadingNumberReadsLikeAtof_data();
    void leadingNumberReadsLikeAtof();
    void leadingIntegers_data();
    void leadingIntegers();
    void formatsThreeSignificantDigitsKeepingThePoint_data();
    void formatsThreeSignificantDigitsKeepingThePoint();
    void steps_data();
    void steps();
    void stepsAllTheWayUpAndDown();
    void range_data();
    void range();
    void entryKeepsTheToleranceAsGiven();
};

// The longest number at the start counts, after any white space, and text without one reads as 0.
// Unlike C's atof, words such as inf and nan and hexadecimal are not accepted.
void TestCriterionEntry::leadingNumberReadsLikeAtof_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << QByteArray("0.5") << 0.5;
    QTest::newRow("empty") << QByteArray() << 0.0;
    QTest::newRow("no number") << QByteArray("abc") << 0.0;
    QTest::newRow("trailing text") << QByteArray("0.25xyz") << 0.25;
    QTest::newRow("leading white space") << QByteArray(" \t\n0.75") << 0.75;
    QTest::newRow("sign") << QByteArray("-0.5") << -0.5;
    QTest::newRow("plus sign") << QByteArray("+.5") << 0.5;
    QTest::newRow("point only after digits") << QByteArray("1.") << 1.0;
    QTest::newRow("lone point") << QByteArray(".") << 0.0;
    QTest::newRow("sign without digits") << QByteArray("-x") << 0.0;
    QTest::newRow("blank after sign") << QByteArray("- 1") << 0.0;
    QTest::newRow("exponent") << QByteArray("15e-2") << 0.15;
    // An exponent counts only if it has a digit; otherwise the number ends before the "e" and 2
    // remains.
    QTest::newRow("exponent without digits") << QByteArray("2e") << 2.0;
    QTest::newRow("exponent sign without digits") << QByteArray("2e+") << 2.0;
    QTest::newRow("comma is not a point") << QByteArray("0,5") << 0.0;
    QTest::newRow("second point ends it") << QByteArray("1.2.3") << 1.2;
    QTest::newRow("no inf") << QByteArray("inf") << 0.0;
    QTest::newRow("no nan") << QByteArray("nan") << 0.0;
    // Only the 0 before the "x" is read, where C's atof would give 8.
    QTest::newRow("no hexadecimal") << QByteArray("0x1p3") << 0.0;
    QTest::newRow("too small") << QByteArray("1e-400") << 0.0;
    // This is 1e-334, below the smallest double above zero, which is about 4.9e-324.
    QTest::newRow("too small with zeros") << QByteArray("0.0001e-330") << 0.0;
    QTest::newRow("too large") << QByteArray("1e400") << std::numeric_limits<double>::infinity();
    QTest::newRow("too large negative")
        << QByteArray("-123e399") << -std::numeric_limits<double>::infinity();
    // The exponent does not fit in 64 bits, so it must not wrap around while its digits are
    // gathered.
    QTest::newRow("huge exponent")
        << QByteArray("1e99999999999999999999") << std::numeric_limits<double>::infinity();
}

void TestCriterionEntry::leadingNumberReadsLikeAtof()
{
    QFETCH(QByteArray, text);
    QFETCH(double, value);
    // For doubles QCOMPARE allows a tiny relative difference, but where 0 is expected only 0
    // passes.
    QCOMPARE(leadingNumber(text), value);
}

// Each text goes through both functions. leadingDigits() wants a digit as the very first
// character, while leadingInteger() also takes white space and a sign before it, so " 7" gives 0
// and 7.
void TestCriterionEntry::leadingIntegers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint32>("digits");
    QTest::addColumn<qint32>("integer");
    QTest::newRow("digits") << QByteArray("12") << 12 << 12;
    QTest::newRow("empty") << QByteArray() << 0 << 0;
    QTest::newRow("trailing text") << QByteArray("3x4") << 3 << 3;
    QTest::newRow("no digits") << QByteArray("x") << 0 << 0;
    QTest::newRow("blank first") << QByteArray(" 7") << 0 << 7;
    QTest::newRow("sign") << QByteArray("-7") << 0 << -7;
    QTest::newRow("plus sign") << QByteArray("+7") << 0 << 7;
    QTest::newRow("sign alone") << QByteArray("- 7") << 0 << 0;
    // Values that do not fit are held at the nearest 32-bit limit instead of wrapping.
    QTest::newRow("beyond 32 bits") << QByteArray("99999999999") << 2147483647 << 2147483647;
    QTest::newRow("below 32 bits") << QByteArray("-99999999999") << 0 << qint32(-2147483648LL);
}

void TestCriterionEntry::leadingIntegers()
{
    QFETCH(QByteArray, text);
    QFETCH(qint32, digits);
    QFETCH(qint32, integer);
    QCOMPARE(leadingDigits(text), digits);
    QCOMPARE(leadingInteger(text), integer);
}

// Rounds like printf's %.3g, but a number without a decimal point gets one, so 1 becomes "1.".
void TestCriterionEntry::formatsThreeSignificantDigitsKeepingThePoint_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("one") << 1.0 << QByteArray("1.");
    QTest::newRow("zero") << 0.0 << QByteArray("0.");
    QTest::newRow("0.9") << 0.9 << QByteArray("0.9");
    QTest::newRow("0.25") << 0.25 << QByteArray("0.25");
    QTest::newRow("three digits") << 0.123456 << QByteArray("0.123");
    QTest::newRow("rounded") << 0.0999999985 << QByteArray("0.1");
    // The point belongs to the mantissa, so it goes before the exponent and not at the end.
    QTest::newRow("small") << 0.000005 << QByteArray("5.e-06");
    QTest::newRow("small with point") << 0.0000051 << QByteArray("5.1e-06");
    // As with %g, a value of 1000 or more no longer fits three digits and switches to an exponent.
    QTest::newRow("large") << 1234.0 << QByteArray("1.23e+03");
}

void TestCriterionEntry::formatsThreeSignificantDigitsKeepingThePoint()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(formatTolerance(value), text);
}

// A step is 0.1 either way. Going down needs a value above 0.1, and going up needs one below 1.
void TestCriterionEntry::steps_data()
{
    QTest::addColumn<QByteArray>("tolerance");
    QTest::addColumn<QByteArray>("decreased"); // empty: stays
    QTest::addColumn<QByteArray>("increased");
    QTest::newRow("initial") << QByteArray("0.0") << QByteArray() << QByteArray("0.1");
    QTest::newRow("0.15") << QByteArray("0.15") << QByteArray("0.05") << QByteArray("0.25");
    QTest::newRow("0.05") << QByteArray("0.05") << QByteArray() << QByteArray("0.15");
    QTest::newRow("exactly 0.1") << QByteArray("0.1") << QByteArray() << QByteArray("0.2");
    QTest::newRow("one") << QByteArray("1.") << QByteArray("0.9") << QByteArray();
    // 0.95 + 0.1 would be 1.05, so the result is cut to 1.
    QTest::newRow("0.95 stops at one")
        << QByteArray("0.95") << QByteArray("0.85") << QByteArray("1.");
    // A value above the range can still come down by a normal step; it is not pulled to 1 first.
    QTest::newRow("above one") << QByteArray("1.5") << QByteArray("1.4") << QByteArray();
    // Just above 0.1 but not above its single-precision value: below the floor, so 0.
    QTest::newRow("just above 0.1")
        << QByteArray("0.1000000001") << QByteArray("0.") << QByteArray("0.2");
    // 0.100002 - 0.1 leaves 0.000002, which is small but still kept, unlike the remainder in the
    // row above.
    QTest::newRow("just above the floor")
        << QByteArray("0.100002") << QByteArray("2.e-06") << QByteArray("0.2");
    // The limit at 0.1 stops the way down for negative values too, while the way up stays open.
    QTest::newRow("negative") << QByteArray("-0.5") << QByteArray() << QByteArray("-0.4");
    QTest::newRow("no number") << QByteArray("abc") << QByteArray() << QByteArray("0.1");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray("0.1");
}

void TestCriterionEntry::steps()
{
    QFETCH(QByteArray, tolerance);
    QFETCH(QByteArray, decreased);
    QFETCH(QByteArray, increased);
    // No step is returned as an empty optional, which becomes the empty text the rows use for it.
    QCOMPARE(decreasedTolerance(tolerance).value_or(QByteArray()), decreased);
    QCOMPARE(increasedTolerance(tolerance).value_or(QByteArray()), increased);
}

// The single-precision step must not drift: ten steps up reach exactly one, nine steps down
// from one reach exactly 0.1, each written with at most one decimal.
void TestCriterionEntry::stepsAllTheWayUpAndDown()
{
    QByteArray tolerance = "0.0";
    QByteArrayList up;
    // The formatted text is the next input, so any rounding error would build up over the steps.
    // The loop ends when no further step is offered.
    while (const std::optional<QByteArray> next = increasedTolerance(tolerance)) {
        tolerance = *next;
        up << tolerance;
    }
    QCOMPARE(up.join(' '), QByteArray("0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1."));
    QByteArrayList down;
    // Starts from the "1." that the first loop left behind and ends at 0.1, which is not above the
    // limit for another step.
    while (const std::optional<QByteArray> next = decreasedTolerance(tolerance)) {
        tolerance = *next;
        down << tolerance;
    }
    QCOMPARE(down.join(' '), QByteArray("0.9 0.8 0.7 0.6 0.5 0.4 0.3 0.2 0.1"));
}

// Both ends of 0 to 1 belong to the range, and text without a number passes because it reads as 0.
void TestCriterionEntry::range_data()
{
    QTest::addColumn<QByteArray>("tolerance");
    QTest::addColumn<bool>("inRange");
    QTest::newRow("zero") << QByteArray("0") << true;
    QTest::newRow("one") << QByteArray("1") << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("no number") << QByteArray("x") << true;
    QTest::newRow("1.5") << QByteArray("1.5") << false;
    QTest::newRow("negative") << QByteArray("-0.1") << false;
    // Rounds to one in single precision.
    QTest::newRow("one in single precision") << QByteArray("1.00000001") << true;
    // Floats just above 1 lie about 1.2e-7 apart. An excess of 1e-7 is nearer to the next one than
    // to 1, while the 1e-8 of the row above is lost.
    QTest::newRow("just above one") << QByteArray("1.0000001") << false;
    // Far above the largest float, about 3.4e38, yet it must still count as too large.
    QTest::newRow("beyond a float") << QByteArray("1e300") << false;
    QTest::newRow("infinite") << QByteArray("-1e999") << false;
}

void TestCriterionEntry::range()
{
    QFETCH(QByteArray, tolerance);
    QFETCH(bool, inRange);
    QCOMPARE(toleranceInRange(tolerance), inRange);
}

// The tolerance goes in character by character, with no trimming or reformatting, even when it is
// empty or not a clean number.
void TestCriterionEntry::entryKeepsTheToleranceAsGiven()
{
    QCOMPARE(criterionEntry("poscov", CriterionGoal::Maximize, "0.0"), "poscov,max,0.0");
    QCOMPARE(criterionEntry("cost", CriterionGoal::Minimize, ""), "cost,min,");
    QCOMPARE(criterionEntry("range", CriterionGoal::Minimize, " 1x"), "range,min, 1x");
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestCriterionEntry)
#include "tst_criterionentry.moc"
