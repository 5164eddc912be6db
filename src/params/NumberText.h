#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// Numbers in values that the user edits are read from the front of their text only, so that a
// text without a leading number counts as 0 instead of failing.

// The leading decimal number as C's atof reads it in the "C" locale, whatever the program's
// locale: white space, an optional sign, digits with an optional point, an optional exponent.
// Only decimal forms count: "inf", "nan" and hexadecimal texts give 0. A number too large for
// a double gives an infinity of its sign.
double leadingNumber(QByteArrayView text);

// The value of the leading run of decimal digits, 0 without one; no blanks or sign are
// skipped. A value beyond the range of qint32 stays at its largest value.
qint32 leadingDigits(QByteArrayView text);

// The leading integer as C's atoi reads it: white space, an optional sign, digits; 0 without
// digits. A value beyond the range of qint32 stays at the nearest end of it.
qint32 leadingInteger(QByteArrayView text);
