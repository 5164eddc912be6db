#pragma once

#include <QByteArray>

#include <optional>

// The rules by which a best_lef or ps_lef entry ("poscov,max,0.5") is made: the goal, and the
// tolerance as typed or stepped by 0.1 between 0 and 1.

enum class CriterionGoal { Minimize, Maximize };

// The name, ",min," or ",max,", then the tolerance exactly as given.
QByteArray criterionEntry(const QByteArray &name, CriterionGoal goal, const QByteArray &tolerance);

// Three significant digits without trailing zeros, the point always kept: 0.25 gives "0.25",
// one gives "1." and 5e-06 gives "5.e-06".
QByteArray formatTolerance(double value);

// The tolerance after "<" or ">", or nullopt when it stays as it is. The step is the
// single-precision 0.1 that the engine's own stepping uses; "<" stops at 0.1 and ">" at 1.
std::optional<QByteArray> decreasedTolerance(const QByteArray &tolerance);
std::optional<QByteArray> increasedTolerance(const QByteArray &tolerance);

// Whether the tolerance, read as a single-precision number, lies between 0 and 1 inclusive.
bool toleranceInRange(const QByteArray &tolerance);
