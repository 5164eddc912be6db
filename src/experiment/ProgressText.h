#pragma once

#include <QString>

// The command line's progress as text, apart from where it is written.
namespace ProgressText {

// "[#########...........]  45/120 units, 2 failed, 0:32": a bar of `width` cells.
QString bar(int ended, int total, int failed, qint64 elapsedSeconds, int width = 30);
// "1:02:03" or "2:05": hours only when there are any.
QString duration(qint64 seconds);

} // namespace ProgressText
