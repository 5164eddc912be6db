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

// Fake PELTRIX's script: it writes the training and testing files of each fold.
QByteArray partitionScript(int folds);
// Fake KOVA's script: it learns and recognises as the stand-in does, writing the rule file
// and the recognition report above, between the script lines given first and last.
QByteArray kovaScript(const QByteArray &first = {}, const QByteArray &last = {});

// Whether the process has ended and been reaped.
bool processGone(qint64 pid);

} // namespace CrossValidationFixtures
