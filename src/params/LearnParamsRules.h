#pragma once

#include "params/DataFileParts.h"
#include "params/LearningParameters.h"

#include <QByteArray>
#include <QList>

// The text rules of the Learning parameters window, apart from its widgets.

// What a step button makes of a number field: the field's leading digits are its number (none
// read as 0); "<" takes 1 off above 0 and ">" adds 1 below 99, so the buttons keep a value
// within 0 to 99 but do not pull a larger typed one back into range at once. The result is
// written in decimal, without leading zeros. A number too long for an integer counts as the
// largest one.
enum class StepDirection { Down, Up };
QByteArray steppedNumber(const QByteArray &field, StepDirection direction);

inline constexpr int stepMaximum = 99;

// The criterion name of an entry such as "poscov,max,0.5": its text up to the first comma.
QByteArray criterionName(const QByteArray &entry);

// The table shown by "Show current selections": a heading, a rule of 43 hyphens, then name,
// goal and tolerance of each entry, tab-separated.
QByteArray currentSelectionsText(const QList<QByteArray> &entries);

// Takes out the entry that "<<" gives up for the criterion `name`: the first entry of that
// name, or failing one, the first entry whose text contains the name. None is taken out when
// no entry has the name.
void removeCriterionEntry(QList<QByteArray> &entries, const QByteArray &name);

// The concept's current starting number of literals among the starting assertions: the number
// of the last number-of-literals statement for exactly that concept; empty when there is none.
// A concept with "=." ends at the first comma after it; one without ends at the statement's
// last comma.
QByteArray currentNumberOfLiterals(const QList<QByteArray> &assertions,
                                   const QByteArray &conceptText);

// The starting assertions after `statement` has been added at their end. A new number of
// literals replaces the concept's old one and discards the concept's starting clauses, which
// were built for the old number; its starting literals and every other concept's assertions
// stay.
QList<QByteArray> withStartingPointAdded(const QList<QByteArray> &assertions,
                                         const QByteArray &statement);

// The whole new text of the data file: the pieces kept when it was opened with the values the
// window holds now.
QByteArray savedDataFile(const DataFileParts &parts, const LearningParameters &parameters);
