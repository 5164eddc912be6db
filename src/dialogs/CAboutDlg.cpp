#include "dialogs/CAboutDlg.h"

#include "dialogs/CSplashDlg.h"
#include "platform/Controls.h"
#include "platform/Ui.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget *owner)
    : ExchangeDialog(owner)
{
    createControls();
}

void CAboutDlg::createControls()
{
    setWindowTitle(QStringLiteral("About Ondrel"));

    auto *picture = makeControl<QLabel>(Picture, this);
    picture->setPixmap(programPicture());
    picture->setMinimumSize(320, 240);
    picture->setAlignment(Qt::AlignCenter);

    auto *titleLine = makeControl<QLabel>(TitleLine, this, QStringLiteral("Ondrel Version 2.1"));
    auto *licence = new QLabel(QStringLiteral("Free software under the GNU General Public "
                                              "License, version 3 or later, with no warranty."),
                               this);
    licence->setWordWrap(true);
    licence->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QPushButton *okButton = makeButton(OkButton, QStringLiteral("OK"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &CAboutDlg::accept);

    auto *top = new QGridLayout;
    top->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    top->addWidget(titleLine, 0, 1, Qt::AlignTop);
    top->addWidget(okButton, 0, 2, Qt::AlignRight | Qt::AlignTop);
    top->addWidget(licence, 1, 1, 1, 2);
    top->setColumnStretch(1, 1);
    top->setRowStretch(1, 1);

    // The version texts can be long: their fields run below the picture, across the box.
    auto *versions = new QGridLayout;
    const struct
    {
        int id;
        const char *label;
    } fields[] = {{KovaVersion, "Using KOVA learner engine version:  "},
                  {PeltrixVersion, "Using PELTRIX version:  "}};
    int row = 0;
    for (const auto &field : fields) {
        QLabel *label = makeRightAlignedLabel(QString::fromLatin1(field.label), this);
        QLineEdit *edit = makeCentredEdit(field.id, this, true);
        label->setBuddy(edit);
        versions->addWidget(label, row, 0);
        versions->addWidget(edit, row, 1);
        ++row;
    }
    versions->setColumnStretch(1, 1);

    auto *column = new QVBoxLayout(this);
    column->addLayout(top, 1);
    column->addLayout(versions);

    // 451 x 206 dialog units at the usual base units.
    resize(sizeHint().expandedTo(QSize(677, 335)));
}

void CAboutDlg::initDialog()
{
    ExchangeDialog::initDialog();
    // A text longer than its field shows from its start.
    for (int id : {KovaVersion, PeltrixVersion}) {
        if (auto *edit = findControl<QLineEdit>(this, id))
            edit->home(false);
    }
}

void CAboutDlg::exchange(DataExchange &dx)
{
    dx.text(KovaVersion, kovaVersion);
    dx.text(PeltrixVersion, peltrixVersion);
}

int CAboutDlg::showAbout(const QString &kovaVersion, const QString &peltrixVersion, QWidget *owner)
{
    CAboutDlg about(owner);
    about.kovaVersion = kovaVersion;
    about.peltrixVersion = peltrixVersion;
    return Ui::instance().runModal(&about);
}
