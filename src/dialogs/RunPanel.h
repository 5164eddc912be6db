#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// What a results window shows of its run, below the run's settings: the progress bar, the
// status line, the results above a read-only box for what went wrong, and the row of buttons
// with Start and Cancel. The window adds its results and its own buttons, connects Start and
// Cancel, and says how the run stands; the panel enables the two buttons to match.
//
//     auto *panel = new RunPanel({ProgressBar, StatusLabel, ProblemsEdit, StartButton,
//                                 StopButton}, this);
//     panel->setResults(tabs, tr("What the tools reported when a fold failed"));
//     panel->addButtons({}, {copyButton, closeButton});
class RunPanel : public QWidget
{
    Q_OBJECT

public:
    // The control ids of the panel's own controls, which are the window's.
    struct ControlIds
    {
        int progress;
        int status;
        int problems;
        int start;
        int cancel;
    };

    RunPanel(const ControlIds &ids, QWidget *parent);

    // A row under the status line, such as where the run's files are.
    void addStatusRow(QWidget *row);
    // The results take most of the room, above the problems box, whose placeholder says what
    // it holds. The problems follow the results in the tab order.
    void setResults(QWidget *results, const QString &problemsPlaceholder);
    // The row of buttons: leading, Start, Cancel, then trailing at the right end. Tab goes
    // from the problems through leading to Start and Cancel.
    void addButtons(const QList<QPushButton *> &leading, const QList<QPushButton *> &trailing);

    QPushButton *startButton() const { return start; }
    QPushButton *cancelButton() const { return cancel; }

    // Start while no run is active; Cancel while one is and is not being stopped already.
    void showRunning(bool active, bool stopping);
    void showProgress(int done, int total);
    void showStatus(const QString &text);
    // The problems box holds text, replaced, added to as a line of its own, or cleared.
    void showProblems(const QString &text);
    void addProblem(const QString &text);
    void clearProblems();

    // The status line wraps to the panel's width, yet the panel gives up height to its window
    // as the results do: its window's layout must not hold it at its height for the width.
    bool hasHeightForWidth() const override { return false; }

private:
    QVBoxLayout *rows = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *status = nullptr;
    QPlainTextEdit *problems = nullptr;
    QPushButton *start = nullptr;
    QPushButton *cancel = nullptr;
};
