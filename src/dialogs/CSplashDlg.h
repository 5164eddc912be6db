#pragma once

#include <QBasicTimer>
#include <QDialog>
#include <QPixmap>

// The program's picture, 320 x 240, shown by the splash screen and the About box. Null when
// the program's resources do not hold it.
QPixmap programPicture();

// The borderless window with the program's picture that start-up shows modally. It closes by
// itself on the fifth tick of its timer, or at once when the user clicks it.
class CSplashDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int defaultTickInterval = 1000; // milliseconds
    static constexpr int closingTick = 5;

    // tickMilliseconds is the timer's period.
    explicit CSplashDlg(QWidget *owner = nullptr, int tickMilliseconds = defaultTickInterval);

    int ticks() const { return tickCount; }
    bool isTimerActive() const { return timer.isActive(); }

    // However the window ends, its timer stops first, so no tick comes after it.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QBasicTimer timer;
    int tickInterval;
    int tickCount = 0;
    bool started = false;
};
