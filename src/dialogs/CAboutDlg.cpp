#include "dialogs/CAboutDlg.h"

#include "dialogs/CSplashDlg.h"
#include "platform/Controls.h"
#include "platform/Ui.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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

    QPushButton *okButton = makeButton(OkButton, QStringLiteral("OK"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &CAboutDlg::accept);

    auto *grid = new QGridLayout(this);
    grid->addWidget(picture, 0, 0, 4, 1, Qt::AlignTop);
    grid->addWidget(titleLine, 0, 1);
    grid->addWidget(okButton, 0, 2, Qt::AlignRight | Qt::AlignTop);
    const struct
    {
        int id;
        const char *label;
    } fields[] = {{KovaVersion, "Using KOVA learner engine version:  "},
                  {PeltrixVersion, "Using PELTRIX version:  "}};
    int row = 1;
    for (const auto &field : fields) {
        QLabel *label = makeRightAlignedLabel(QString::fromLatin1(field.label), this);
        QLineEdit *edit = makeEdit(field.id, this);
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignCenter);
        label->setBuddy(edit);
        grid->addWidget(label, row, 1);
        grid->addWidget(edit, row, 2);
        ++row;
    }
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);

    // 451 x 206 dialog units at the usual base units.
    resize(sizeHint().expandedTo(QSize(677, 335)));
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
