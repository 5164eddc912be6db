#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a signal of the event loop, so that a program that
// Slurm or the user stops can end its tools before it exits. One instance per program.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // The number of the first signal that arrived; 0 before.
    int received() const { return number; }

signals:
    void stopRequested(int signal);

private:
    void onReadable();
    static void handle(int signal);

    QSocketNotifier *notifier = nullptr;
    int number = 0;
};
