#include "platform/ExchangeDialog.h"

#include "platform/DataExchange.h"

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
}
