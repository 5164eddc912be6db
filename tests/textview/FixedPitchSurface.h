#pragma once

#include "textview/TextRowLayout.h"

#include <QFontDatabase>
#include <QFontMetricsF>

// Rows in the system's fixed-pitch font, so many characters wide, as a view would give them.
class FixedPitchSurface : public TextRowLayout::Surface
{
public:
    FixedPitchSurface()
        : font(QFontDatabase::systemFont(QFontDatabase::FixedFont))
    {}

    qreal characterWidth() const { return QFontMetricsF(font).horizontalAdvance(u'x'); }
    // Half a character more, so that rounding never decides what fits.
    void setColumns(int columns) { width = int((columns + 0.5) * characterWidth()); }

    int textWidth() const override { return width; }
    int rowHeight() const override { return 16; }
    QFont textFont() const override { return font; }

private:
    QFont font;
    int width = 100000;
};
