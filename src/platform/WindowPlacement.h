#pragma once

#include <QRect>

class QWidget;

// Where a window of frameSize goes: centred over ownerFrame, or over the middle of available
// when there is no owner (a null rectangle), then moved as little as it takes to lie inside
// available. A window larger than available keeps its top left corner inside.
QRect placedFrame(const QSize &frameSize, const QRect &ownerFrame, const QRect &available);

// Puts a window about to be shown over its owner (the window of its parent widget, or none)
// and inside the available geometry of the owner's screen, or its own screen without an
// owner; a window larger than that shrinks as far as its minimum size allows. The frame a
// window manager adds is the window's own where the system knows it already, otherwise taken
// to be the owner's; without a window manager there is none.
void placeOverOwner(QWidget *window, const QWidget *owner);
void placeOverOwner(QWidget *window);
