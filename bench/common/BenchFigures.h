#pragma once

// What the window benchmarks share: timing a piece of work, the resident memory of the
// process, letting widgets settle, the median and range of runs, and a Ui that answers no
// message, since any message would mean that a run measured something else.

#include "Spread.h"
#include "platform/Ui.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <functional>

inline double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

inline qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Lets the widgets lay themselves out and paint, as they do before the user sees them.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

class CountingUi : public Ui
{
public:
    Button message(QObject *, const QString &text, const QString &, Icon, Buttons) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
        ++messages;
        return Button::Ok;
    }
    QString openFile(QObject *, const QString &) override { return {}; }
    QString saveFile(QObject *, const QString &, const QString &) override { return {}; }
    int runModal(QDialog *dialog) override { return dialog->result(); }
    int messages = 0;
};
