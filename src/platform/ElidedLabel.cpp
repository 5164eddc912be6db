/*
 * Keeps the whole text apart from the shortened one QLabel draws, so that a new text, width or
 * font shortens it afresh from the original and a widened label regains what it had lost.
 */
#include "platform/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace {

constexpr int hintCharacters = 60; // what the label asks for at most, in average characters
constexpr int minimumCharacters = 12;

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    full = text;
    setToolTip(text);
    showElided();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // With an average character 7 pixels wide, a long path asks for 60 * 7 = 420 pixels, before
    // margins and frame; a shorter text asks for its own width.
    const int width =
        qMin(metrics.horizontalAdvance(full), metrics.averageCharWidth() * hintCharacters);
    return {width + 2 * margin() + 2 * frameWidth(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * minimumCharacters,
            QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showElided();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        showElided();
}

void ElidedLabel::showElided()
{
    // Margins can exceed a very narrow label, so the width is held at zero or more below.
    const int room = contentsRect().width() - 2 * margin();
    QLabel::setText(fontMetrics().elidedText(full, Qt::ElideMiddle, qMax(0, room)));
}
