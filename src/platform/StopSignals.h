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
    // Takes the signals that have arrived but that the event loop has not read yet, so that
    // a caller deciding what just happened sees a stop that came at the same moment.
    void takeArrived() { onReadable(); }

signals:
    void stopRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *notifier = nullptr;
    int first = 0;
};
