/*
 * Passes an error's text, caption and owner to the shared Ui object, with the error icon.
 */
#include "platform/Messages.h"

#include "platform/Ui.h"

void showError(QObject *owner, const QString &text, const QString &caption)
{
    Ui::instance().message(owner, text, caption, Ui::Icon::Error);
}
