#include "platform/ExchangeDialog.h"

#include "platform/DataExchange.h"
#include "platform/WindowPlacement.h"

#include <QShowEvent>

ExchangeDialog::ExchangeDialog(QWidget *owner)
    : QDialog(owner)
{}

bool ExchangeDialog::updateData(bool fromControls)
{
    DataExchange dx(this, fromControls ? DataExchange::Direction::FromControls
                                       : DataExchange::Direction::ToControls);
    exchange(dx);
    return dx.ok();
}

void ExchangeDialog::accept()
{
    if (updateData(true))
        QDialog::accept();
}

void ExchangeDialog::initDialog()
{
    updateData(false);
}

void ExchangeDialog::showEvent(QShowEvent *event)
{
    // A window the system shows again after minimising is no new showing.
    if (!event->spontaneous())
        initDialog();
    QDialog::showEvent(event);
    // Qt centres a dialog before its last resize and without knowing its frame: placed here,
    // as it is about to appear, it stands over its owner and wholly on the screen.
    if (!event->spontaneous())
        placeOverOwner(this);
}
