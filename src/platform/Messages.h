#pragma once

#include <QLatin1String>
#include <QString>

class QObject;

// The program's message-box captions, each naming the kind of message it heads.
namespace Caption {
inline constexpr QLatin1String program("Ondrel");
inline constexpr QLatin1String toolError("Error message");  // tool runs and pre-processing
inline constexpr QLatin1String fileError("ERROR MESSAGE:"); // files and settings
inline constexpr QLatin1String confirmation("CONFIRMATION MESSAGE:");
inline constexpr QLatin1String notification("Notification message"); // end of a KOVA task
inline constexpr QLatin1String settingsTest("Test notification message");
inline constexpr QLatin1String warning("WARNING:");
inline constexpr QLatin1String warningQuestion("WARNING MESSAGE:");
inline constexpr QLatin1String configError("ERROR IN CONFIG FILE:");
inline constexpr QLatin1String portNumber("Port Number");
// Criterion and starting assertion dialogs.
inline constexpr QLatin1String missingInformation("Lack of needed informations");
inline constexpr QLatin1String wrongInformation("Wrong needed informations");
inline constexpr QLatin1String assertionWarning("Warning message:");
inline constexpr QLatin1String assertionError("Error message:");
inline constexpr QLatin1String warningMessage("Warning Message:"); // a file that lacks a part
} // namespace Caption

// What a file error says. The named forms are followed by the file's name.
namespace FileError {
inline constexpr QLatin1String openFailed("An error has occurred while opening the file!");
inline constexpr QLatin1String readFailed("An error has occurred while reading file!");
inline constexpr QLatin1String writeFailed("An error has occurred while writing file!");
inline constexpr QLatin1String createFailed("An error has occurred while creating the file!");
inline constexpr QLatin1String openFailedNamed("An error has occurred while opening the file:\n");
inline constexpr QLatin1String readFailedNamed("An error has occurred while reading file:\n");
} // namespace FileError

// The one way an error is reported: an error box with the caption, owned by owner (null for
// none). File and settings errors take the default caption.
void showError(QObject *owner, const QString &text,
               const QString &caption = QString(Caption::fileError));
