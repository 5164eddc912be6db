#pragma once

#include <QByteArray>

// Texts in the formats of KOVA's recognition report and rule file, for the tests.
namespace CrossValidationFixtures {

// A recognition report of four objects of the concepts yes and no (one unknown): 2 of 3
// correct; given yes predicted no once.
QByteArray recognitionReport(bool withEndMarker = true);
// Two rules: one of two conditions, one of none.
QByteArray ruleFile();
// The text as the fake tool's script writes or sends it.
QByteArray scriptEscaped(const QByteArray &text);

} // namespace CrossValidationFixtures
