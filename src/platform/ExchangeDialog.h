#pragma once

#include <QDialog>

class DataExchange;

// The base of every dialog: plain members, controls that carry control ids, and one exchange
// function that moves the members into the controls or reads them back in one pass.
//
//     class CPortDlg : public ExchangeDialog
//     {
//     public:
//         enum ControlId { PortEdit = 1009, OkButton = 1, CancelButton = 2 };
//         explicit CPortDlg(QWidget *owner) : ExchangeDialog(owner)
//         {
//             auto *layout = new QVBoxLayout(this);
//             layout->addWidget(makeEdit(PortEdit, this));
//             ...
//         }
//         qint32 port = 2702;
//
//     protected:
//         void exchange(DataExchange &dx) override { dx.integer(PortEdit, port, 0, 9999); }
//     };
//
// Each showing pushes the members into the controls (initDialog); OK reads them back and
// closes only when every value was read. The dialog runs through Ui::instance().runModal.
class ExchangeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ExchangeDialog(QWidget *owner = nullptr);

    // Moves the members into the controls (false) or reads them back (true). False when a
    // value could not be read: its message has been shown and its control has the focus.
    bool updateData(bool fromControls = true);

    // Reads the values back and closes when that succeeded.
    void accept() override;

protected:
    // The one pass over the controls by control id, in either direction.
    virtual void exchange(DataExchange &dx) = 0;
    // Runs as each showing begins; pushes the members into the controls.
    virtual void initDialog();

    void showEvent(QShowEvent *event) override;
};
