#pragma once

#include <QLabel>
#include <QString>

// A one-line label for a text that may be far longer than the window, such as a path: it shows
// as much as its width holds with the middle elided ("/home/me/…/data/weather.dat"), and the
// whole text as its tool tip. Its size hint never asks for more than a moderate width, so a
// long text cannot make its window wider than the screen.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showElided();

    QString full;
};
