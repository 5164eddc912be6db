#include "dialogs/RunPanel.h"
#include "platform/DataExchange.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

enum Id { Progress = 10, Status, Problems, Start, Cancel };

const char orderName[] = "nameInTabOrder";

// The widgets named by named() that Tab reaches in the window, in order.
QStringList tabOrder(QWidget *window)
{
    QStringList names;
    for (QWidget *widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain()) {
        const QString name = widget->property(orderName).toString();
        if ((widget->focusPolicy() & Qt::TabFocus) && !name.isEmpty())
            names << name;
    }
    return names;
}

QWidget *named(QWidget *widget, const QString &name)
{
    widget->setProperty(orderName, name);
    return widget;
}

} // namespace

class TestRunPanel : public QObject
{
    Q_OBJECT

private slots:
    void tabFollowsTheRowsWhateverTheOrderTheyWereMadeIn();
    void startAndCancelFollowTheRun();
};

// A window makes its panel first, then its results and buttons; Tab still goes from the
// results to the problems, the window's leading buttons, Start and Cancel, then the rest.
void TestRunPanel::tabFollowsTheRowsWhateverTheOrderTheyWereMadeIn()
{
    QDialog window;
    auto *layout = new QVBoxLayout(&window);
    named(new QLineEdit(&window), QStringLiteral("setting"));
    auto *panel = new RunPanel({Progress, Status, Problems, Start, Cancel}, &window);
    layout->addWidget(panel);
    named(findControl(&window, Problems), QStringLiteral("problems"));
    named(panel->startButton(), QStringLiteral("start"));
    named(panel->cancelButton(), QStringLiteral("cancel"));
    auto *tabs = new QTabWidget(&window);
    tabs->addTab(named(new QLineEdit, QStringLiteral("first result")), QStringLiteral("One"));
    tabs->addTab(named(new QLineEdit, QStringLiteral("last result")), QStringLiteral("Two"));
    panel->setResults(tabs, QStringLiteral("What went wrong"));
    auto *open = qobject_cast<QPushButton *>(named(new QPushButton(&window), "open"));
    auto *close = qobject_cast<QPushButton *>(named(new QPushButton(&window), "close"));
    panel->addButtons({open}, {close});
    window.show();

    QCOMPARE(tabOrder(&window), (QStringList{"setting", "first result", "last result", "problems",
                                             "open", "start", "cancel", "close"}));
    QCOMPARE(open->parentWidget(), panel);
    QVERIFY(panel->startButton()->isDefault());
}

void TestRunPanel::startAndCancelFollowTheRun()
{
    QDialog window;
    auto *panel = new RunPanel({Progress, Status, Problems, Start, Cancel}, &window);
    panel->setResults(new QWidget, QString());
    panel->addButtons({}, {});
    const auto states = [panel] {
        return QList<bool>{panel->startButton()->isEnabled(), panel->cancelButton()->isEnabled()};
    };
    panel->showRunning(true, false);
    QCOMPARE(states(), (QList<bool>{false, true}));
    panel->showRunning(true, true); // being stopped: Cancel has been pressed
    QCOMPARE(states(), (QList<bool>{false, false}));
    panel->showRunning(false, false);
    QCOMPARE(states(), (QList<bool>{true, false}));
}

QTEST_MAIN(TestRunPanel)
#include "tst_runpanel.moc"
