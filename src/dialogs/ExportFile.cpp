/*
 * Asks for a path, completes its suffix and writes the bytes there. A missing file is first
 * created empty, then filled by the same call that overwrites an existing one. Cancelling or
 * declining returns false silently; a failed create or write shows an error first.
 */
#include "dialogs/ExportFile.h"

#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "platform/Ui.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QWidget>

bool saveExportFile(QWidget *owner, const QString &filter, const QString &suggestedPath,
                    const QString &suffix, const QByteArray &bytes)
{
    QString path = Ui::instance().saveFile(owner, filter, suggestedPath);
    if (path.isEmpty())
        return false;
    // With suffix "txt", "report" becomes "report.txt", while "run.1" already has a suffix and
    // stays.
    if (QFileInfo(path).suffix().isEmpty()) {
        // The dialog asked about the name as typed; the name with the suffix is another file,
        // which nobody has agreed to replace yet.
        path += QLatin1Char('.') + suffix;
        if (FileSystem::exists(path) &&
            Ui::instance().message(owner,
                                   QObject::tr("%1 already exists.\nDo you want to replace it?")
                                       .arg(FileName::display(QDir::toNativeSeparators(path))),
                                   Caption::confirmation, Ui::Icon::Question,
                                   Ui::Buttons::YesNo) != Ui::Button::Yes)
            return false;
    }
    // Taken before the file is created, since afterwards it exists either way; only a file made
    // here is removed on failure.
    const bool created = !FileSystem::exists(path);
    if (created && !FileIo::createEmptyFile(path)) {
        showError(owner, FileError::createFailed);
        return false;
    }
    if (FileIo::saveExistingFile(path, bytes) != FileIo::WriteStatus::Ok) {
        if (created)
            FileSystem::remove(path);
        showError(owner, FileError::writeFailed);
        return false;
    }
    return true;
}
