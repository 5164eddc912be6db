#pragma once

#include "experiment/Experiment.h"
#include "experiment/ExperimentTools.h"

#include <QList>
#include <QObject>
#include <QString>

// Runs units of an experiment somewhere: on this machine (LocalExecutor) or elsewhere. Each
// unit that ends writes its result record into the experiment's folder (ExperimentLayout);
// the executor only says when. Driven by signals: nothing blocks.
class ExperimentExecutor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Runs the units with these indexes, in any order, once the folder has been prepared
    // (ExperimentFolder::prepare). One submission at a time.
    virtual void submit(const Experiment &experiment, const QList<int> &units) = 0;
    // Stops every unit that has not ended, leaving no tool running and no record for them;
    // finished() follows once they have all stopped.
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
    // Why the executor could not run the units at all; empty when it could.
    virtual QString failure() const { return QString(); }
    // What the executor says of a unit now ("pending (Resources)", "running", how it ended);
    // empty when it says nothing.
    virtual QString unitState(int unit) const
    {
        Q_UNUSED(unit);
        return QString();
    }

signals:
    // What the executor does or needs, said for the user as it goes (on a cluster: the
    // requirements it checks, the jobs it submits).
    void message(const QString &text);
    // What it has checked before running anything holds; the units are about to start.
    void requirementsMet();
    // A unit's state, with its reason where the executor gives one (see unitState).
    void unitStateChanged(int unit, const QString &state);
    void unitStarted(int unit);
    // The unit's record is in the folder; succeeded says what it holds.
    void unitEnded(int unit, bool succeeded);
    // ended counts the units of the submission that have ended, out of total.
    void progressChanged(int ended, int total);
    // Every submitted unit has ended or been stopped.
    void finished();
};
