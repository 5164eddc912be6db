#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// Asks where to save (starting at suggestedPath) and writes the bytes there. A name typed
// without a suffix is given `suffix`, asking first when a file of that name is there already;
// a failure is shown. A path inside resultsFolder (when given) is refused with a message: that
// folder holds the runs' own files only. False when nothing was written.
bool saveExportFile(QWidget *owner, const QString &filter, const QString &suggestedPath,
                    const QString &suffix, const QByteArray &bytes,
                    const QString &resultsFolder = QString());
