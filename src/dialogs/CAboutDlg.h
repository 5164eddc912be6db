#pragma once

#include "platform/ExchangeDialog.h"

#include <QString>

// The About box: the program's name, version and picture, and the version texts of the two
// tools.
class CAboutDlg : public ExchangeDialog
{
    Q_OBJECT

public:
    enum ControlId {
        Picture = 1000,
        TitleLine = 1003,
        OkButton = 1,
        KovaVersion = 1090,
        PeltrixVersion = 1091
    };

    explicit CAboutDlg(QWidget *owner = nullptr);

    // Shown in the read-only fields each time the box is shown; set them before.
    QString kovaVersion;
    QString peltrixVersion;

    // Shows the box modally with the two version texts; returns its result code.
    static int showAbout(const QString &kovaVersion, const QString &peltrixVersion, QWidget *owner);

protected:
    void initDialog() override;
    void exchange(DataExchange &dx) override;

private:
    void createControls();
};
