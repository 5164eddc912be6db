#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QRect placedFrame(const QSize &frameSize, const QRect &ownerFrame, const QRect &available)
{
    QRect frame(QPoint(0, 0), frameSize);
    frame.moveCenter(ownerFrame.isNull() ? available.center() : ownerFrame.center());
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    if (frame.left() < available.left())
        frame.moveLeft(available.left());
    if (frame.top() < available.top())
        frame.moveTop(available.top());
    return frame;
}

namespace {

// The decoration around a window, as the window system drew it; none before it is shown.
QMargins decorationOf(const QWidget *window)
{
    if (!window || !window->isVisible())
        return {};
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The window's own decoration where the window system knows it already, otherwise the
// owner's, which a window manager draws alike.
QMargins expectedDecoration(const QWidget *window, const QWidget *owner)
{
    const QWindow *handle = window->windowHandle();
    const QMargins own = handle ? handle->frameMargins() : QMargins();
    const QMargins owners = decorationOf(owner);
    return {qMax(own.left(), owners.left()), qMax(own.top(), owners.top()),
            qMax(own.right(), owners.right()), qMax(own.bottom(), owners.bottom())};
}

} // namespace

void placeOverOwner(QWidget *window, const QWidget *owner)
{
    const bool overOwner = owner && owner->isVisible();
    const QScreen *screen = overOwner ? owner->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins decoration = expectedDecoration(window, owner);
    // A window larger than the screen gives up what its layout can spare.
    const QSize fitting = window->size()
                              .boundedTo(available.size().shrunkBy(decoration))
                              .expandedTo(window->minimumSize());
    if (fitting != window->size())
        window->resize(fitting);
    const QSize frameSize = window->size().grownBy(decoration);
    const QRect frame =
        placedFrame(frameSize, overOwner ? owner->frameGeometry() : QRect(), available);
    // move() places the frame of a window, decoration included.
    window->move(frame.topLeft());
}

void placeOverOwner(QWidget *window)
{
    const QWidget *parent = window->parentWidget();
    placeOverOwner(window, parent ? parent->window() : nullptr);
}
