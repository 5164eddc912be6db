/*
 * Asks for the mode of a single argument and keeps the answer for the caller to read once the
 * dialog has closed. The constructor decodes the two texts to show, and exchange ties them to
 * their fields. Both buttons end in answer, which stores the mode and accepts, while reject leaves
 * it empty.
 */
#include "paramwindows/CArgModeDlg.h"

#include "platform/Controls.h"
#include "platform/TextCodec.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CArgModeDlg::CArgModeDlg(const QByteArray &position, const QByteArray &type, QWidget *owner)
    : ExchangeDialog(owner)
    , currentArgument(TextCodec::decode(position))
    , typeText(TextCodec::decode(type))
{
    setWindowTitle(QStringLiteral("Argument mode specification"));
    buildControls();
}

void CArgModeDlg::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("The literal you want to insert has 1 or more arguments."), this));
    layout->addWidget(new QLabel(
        QStringLiteral("You must specify the mode (new or old) of all found arguments."), this));

    auto *fields = new QGridLayout;
    QLineEdit *position = makeCentredEdit(PositionEdit, this, true);
    QLineEdit *type = makeCentredEdit(TypeEdit, this, true);
    fields->addWidget(makeRightAlignedLabel(QStringLiteral("Current argument: "), this), 0, 0);
    fields->addWidget(position, 0, 1);
    fields->addWidget(makeRightAlignedLabel(QStringLiteral("Type: "), this), 1, 0);
    fields->addWidget(type, 1, 1);
    fields->setColumnStretch(2, 1);
    layout->addLayout(fields);

    auto *help = new QLabel(
        QStringLiteral("Please, click on <New> button if you want to set the current mode to NEW; "
                       "click on <Old> button if you to set the current argument mode to OLD."),
        this);
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(true);
    layout->addWidget(help);

    QPushButton *newButton = makeButton(NewButton, QStringLiteral("New"), this);
    QPushButton *oldButton = makeButton(OldButton, QStringLiteral("Old"), this);
    // Enter presses the default button, so it answers "old" unless another button has the focus.
    oldButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(newButton);
    buttons->addWidget(oldButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The list repeats the visual order, with New before Old; a control added to the layout needs
    // a place here too.
    chainTabOrder({position, type, newButton, oldButton});
    connect(newButton, &QPushButton::clicked, this, [this] { answer("new"); });
    connect(oldButton, &QPushButton::clicked, this, [this] { answer("old"); });
    // 304 x 102 dialog units at the usual base units.
    resize(sizeHint().expandedTo(QSize(456, 166)));
}

// Both texts are for display only: the result comes from the buttons and never from these fields.
void CArgModeDlg::exchange(DataExchange &dx)
{
    dx.text(PositionEdit, currentArgument);
    dx.text(TypeEdit, typeText);
}

// Stores the mode before closing, since the caller reads it as soon as the modal run returns.
void CArgModeDlg::answer(const QByteArray &mode)
{
    chosenMode = mode;
    accept();
}

void CArgModeDlg::reject()
{
    // An empty mode is how the caller tells a dismissed dialog from an answered one.
    chosenMode.clear();
    ExchangeDialog::reject();
}
