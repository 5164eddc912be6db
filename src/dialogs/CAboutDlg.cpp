#include "dialogs/CAboutDlg.h"

#include "dialogs/CSplashDlg.h"
#include "platform/DataExchange.h"
#include "platform/Ui.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

CAboutDlg::CAboutDlg(QWidget *owner)
    : QDialog(owner)
{
    createControls();
}

void CAboutDlg::createControls()
{
    setWindowTitle(QStringLiteral("About Ondrel"));

    auto *picture = new QLabel(this);
    setControlId(picture, Picture);
    picture->setPixmap(programPicture());
    picture->setMinimumSize(320, 240);
    picture->setAlignment(Qt::AlignCenter);

    auto *titleLine = new QLabel(QStringLiteral("Ondrel Version 2.1"), this);
    setControlId(titleLine, TitleLine);

    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    setControlId(okButton, OkButton);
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
        auto *label = new QLabel(QString::fromLatin1(field.label), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *edit = new QLineEdit(this);
        setControlId(edit, field.id);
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

void CAboutDlg::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        DataExchange dx(this, DataExchange::Direction::ToControls);
        dx.text(KovaVersion, kovaVersion);
        dx.text(PeltrixVersion, peltrixVersion);
    }
    QDialog::showEvent(event);
}

int CAboutDlg::showAbout(const QString &kovaVersion, const QString &peltrixVersion, QWidget *owner)
{
    CAboutDlg about(owner);
    about.kovaVersion = kovaVersion;
    about.peltrixVersion = peltrixVersion;
    return Ui::instance().runModal(&about);
}
