#pragma once

#include "platform/ExchangeDialog.h"

#include <QByteArray>
#include <QString>

// "Argument mode specification": asks whether one argument of a literal being added to a
// starting assertion is a new or an old variable. "New" and "Old" answer and close; Escape or
// the close box leave the mode empty. Run through Ui::instance().runModal:
//
//     CArgModeDlg dlg("2/3", "Y", this);
//     Ui::instance().runModal(&dlg);
//     moded += dlg.mode();
class CArgModeDlg : public ExchangeDialog
{
    Q_OBJECT

public:
    enum ControlId { PositionEdit = 1072, TypeEdit = 1073, OldButton = 1074, NewButton = 1075 };

    // position: which argument of how many, such as "2/3"; type: the argument's text.
    CArgModeDlg(const QByteArray &position, const QByteArray &type, QWidget *owner = nullptr);

    // "new", "old", or empty when the dialog was closed without an answer.
    QByteArray mode() const { return chosenMode; }

    void reject() override;

protected:
    void exchange(DataExchange &dx) override;

private:
    void buildControls();
    void answer(const QByteArray &mode);

    QByteArray chosenMode;
    QString currentArgument;
    QString typeText;
};
