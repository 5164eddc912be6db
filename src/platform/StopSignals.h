#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP as a Qt signal: the handler only writes the signal's number into a
// pipe, and the event loop reads it, so that stopping the tools happens outside the handler.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // The first signal that arrived, 0 for none yet.
    int received() const { return first; }

signals:
    void stopRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *notifier = nullptr;
    int first = 0;
};
