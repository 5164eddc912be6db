#pragma once

class QObject;

// The learning and testing tasks as the main window's Start Learning and Start Testing and
// the wizard's OK make them: run KOVA, check its report, tell the user. owner owns the
// closing "Notification message" box. Each returns when that box has been closed.
class TaskCommands
{
public:
    static void startLearning(QObject *owner);
    static void startTesting(QObject *owner);

    // The wizard recounts the concepts first and does not name the training rule file; its
    // testing task leaves the training rule name as it was.
    static void wizardLearning(QObject *owner);
    static void wizardTesting(QObject *owner);

private:
    static void prepareTask();
    static void reportOutcome(QObject *owner, bool succeeded);
};
