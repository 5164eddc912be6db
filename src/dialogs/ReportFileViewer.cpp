/*
 * Opens the file in a modal viewer with its editing flag off.
 */
#include "dialogs/ReportFileViewer.h"

#include "dialogs/CDataFileDlg.h"
#include "platform/Ui.h"

void ReportFileViewer::showReport(const QString &path)
{
    CDataFileDlg viewer(path, path, false);
    Ui::instance().runModal(&viewer);
}
