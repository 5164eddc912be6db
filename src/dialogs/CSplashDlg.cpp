/*
 * Shows a picture in a frameless dialog that ends by timer or by click. The first show event
 * places the window and starts the timer. The closing tick and a left-button release both go
 * through done(), which stops the timer before QDialog ends the dialog.
 */
#include "dialogs/CSplashDlg.h"

#include "platform/WindowPlacement.h"

#include <QLabel>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

const QSize pictureSize(320, 240);

} // namespace

QPixmap programPicture()
{
    for (const char *name : {":/images/ondrel.bmp", ":/images/ondrel.png"}) {
        QPixmap picture(QString::fromLatin1(name));
        if (!picture.isNull())
            return picture;
    }
    return QPixmap();
}

CSplashDlg::CSplashDlg(QWidget *owner, int tickMilliseconds)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , tickInterval(tickMilliseconds)
{
    auto *picture = new QLabel(this);
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(programPicture());
    // The frame takes its width on both sides: a width of 1 gives 322 x 242, even when the picture
    // is null.
    picture->setMinimumSize(pictureSize + QSize(2, 2) * picture->frameWidth());
    // A click on the picture is a click on the window.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(picture);
    setFixedSize(sizeHint());
}

void CSplashDlg::done(int result)
{
    timer.stop();
    QDialog::done(result);
}

void CSplashDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A later show event, as after hiding, must neither move the window nor restart the running
    // tick period.
    if (started)
        return;
    placeOverOwner(this);
    started = true;
    timer.start(tickInterval, this);
}

void CSplashDlg::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timer.timerId()) {
        QDialog::timerEvent(event);
        return;
    }
    ++tickCount;
    if (tickCount == closingTick)
        done(0);
}

void CSplashDlg::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        done(0);
}
