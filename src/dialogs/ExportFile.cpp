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

namespace {

// The folder by the path the links lead to, so that a link to the folder does not hide it.
QString resolved(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical;
}

bool liesInside(const QString &path, const QString &folder)
{
    const QString parent = resolved(QFileInfo(path).absolutePath());
    const QString outer = resolved(folder);
    return parent == outer || parent.startsWith(outer + QLatin1Char('/'));
}

} // namespace

bool saveExportFile(QWidget *owner, const QString &filter, const QString &suggestedPath,
                    const QString &suffix, const QByteArray &bytes, const QString &resultsFolder)
{
    QString path = Ui::instance().saveFile(owner, filter, suggestedPath);
    if (path.isEmpty())
        return false;
    if (!resultsFolder.isEmpty() && liesInside(path, resultsFolder)) {
        showError(owner, QObject::tr("%1 lies inside the results folder %2.\nExports are kept "
                                     "apart from the runs' files: save it outside that folder.")
                             .arg(FileName::display(QDir::toNativeSeparators(path)),
                                  FileName::display(QDir::toNativeSeparators(resultsFolder))));
        return false;
    }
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
