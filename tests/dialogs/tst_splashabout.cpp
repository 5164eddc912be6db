/*
 * Checks two small dialogs: a frameless splash that closes itself on its fifth timer tick or at
 * once on a left click, and an about box that shows two version texts. The splash tests watch
 * timer events through an event filter and the closing through a signal spy, then let more periods
 * pass to see that neither happens again. The about tests either go through ScriptedUi, whose
 * handler plays the user, or show the box directly and read its fields by control id.
 */
#include "dialogs/CAboutDlg.h"
#include "dialogs/CSplashDlg.h"
#include "platform/DataExchange.h"
#include "support/ScriptedUi.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Records each timer event the splash receives, with what it looked like just before.
class TickWatcher : public QObject
{
public:
    struct Tick
    {
        bool visible;
        int ticksBefore;
    };

    explicit TickWatcher(CSplashDlg *watchedSplash)
        : splash(watchedSplash)
    {
        splash->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the splash handles the event, so ticks() does not yet count the
        // current tick: it gives 0 on the first tick and 4 on the fifth.
        if (watched == splash && event->type() == QEvent::Timer)
            ticks.append({splash->isVisible(), splash->ticks()});
        // False passes the event on. True would swallow it, and the splash would never count its
        // ticks.
        return false;
    }

    QList<Tick> ticks;

private:
    CSplashDlg *splash;
};

// Waits for this many periods of a timer of its own, so that a splash timer of the same
// period, were it still running, would have ticked meanwhile.
void waitPeriods(int periodMs, int count)
{
    int seen = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&seen] { ++seen; });
    timer.start(periodMs);
    // The limit is ten times the nominal wait, for example 10 * 20 * 5 = 1000 ms. On a timeout the
    // macro returns from this helper only; the calling test runs on with the failure recorded.
    QTRY_VERIFY_WITH_TIMEOUT(seen >= count, 10 * periodMs * count);
}

QString fieldText(const QWidget &dialog, int id)
{
    const auto *edit = findControl<QLineEdit>(&dialog, id);
    // The marker text keeps a missing field apart from a field that is there but empty.
    return edit ? edit->text() : QStringLiteral("<no field>");
}

} // namespace

class TestSplashAbout : public QObject
{
    Q_OBJECT

private slots:
    void splashClosesOnItsFifthTick();
    // Qt Test pairs the slots by name: the one ending in _data fills a table, and its partner then
    // runs once for each row.
    void splashClosesAtOnceOnClick_data();
    void splashClosesAtOnceOnClick();
    void splashShowsThePicture();
    void aboutShowsTheVersions_data();
    void aboutShowsTheVersions();
    void aboutShowsTheVersionsCurrentWhenShown();
    void aboutFieldsTakeTheBoxWidth();
};

void TestSplashAbout::splashClosesOnItsFifthTick()
{
    // Five ticks of 20 ms take about 100 ms, far below the 5000 ms allowed for the closing.
    const int period = 20;
    CSplashDlg splash(nullptr, period);
    TickWatcher watcher(&splash);
    QSignalSpy finished(&splash, &QDialog::finished);
    QCOMPARE(splash.ticks(), 0);
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);

    splash.show();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);

    // The result sent with finished is 0, the value of QDialog::Rejected, although the splash
    // ended by its own timer.
    QCOMPARE(finished.first().first().toInt(), 0);
    QCOMPARE(splash.ticks(), 5);
    QVERIFY(!splash.isVisible());
    QVERIFY(!splash.isTimerActive());
    QCOMPARE(watcher.ticks.size(), 5);
    // The fifth event still finds the splash visible with four ticks counted, so the closing
    // happens while that tick is handled, not before it.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(watcher.ticks.at(i).visible);
        QCOMPARE(watcher.ticks.at(i).ticksBefore, i);
    }

    waitPeriods(period, 5);
    QCOMPARE(watcher.ticks.size(), 5);
    QCOMPARE(splash.ticks(), 5);
    QCOMPARE(finished.count(), 1);
}

void TestSplashAbout::splashClosesAtOnceOnClick_data()
{
    QTest::addColumn<bool>("onPicture");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("closes");
    QTest::newRow("left, on the picture") << true << Qt::LeftButton << true;
    QTest::newRow("left, on the window's edge") << false << Qt::LeftButton << true;
    QTest::newRow("right") << true << Qt::RightButton << false;
}

void TestSplashAbout::splashClosesAtOnceOnClick()
{
    QFETCH(bool, onPicture);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, closes);
    // With 200 ms the fifth tick is due only after about a second, which leaves time to click
    // first.
    const int period = 200;
    CSplashDlg splash(nullptr, period);
    TickWatcher watcher(&splash);
    QSignalSpy finished(&splash, &QDialog::finished);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    auto *picture = splash.findChild<QLabel *>();
    QVERIFY(picture);

    // A click on the picture is delivered to the label, one at the corner to the splash itself, so
    // the two left-button rows take different ways to the same closing.
    if (onPicture)
        QTest::mouseClick(picture, button, {}, picture->rect().center());
    else
        QTest::mouseClick(&splash, button, {}, QPoint(0, 0));

    if (!closes) {
        QVERIFY(splash.isVisible());
        QVERIFY(splash.isTimerActive());
        return;
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 0);
    QVERIFY(!splash.isVisible());
    QVERIFY(!splash.isTimerActive());
    // Ticks may pass while the window is being exposed, so the count is read here and not taken to
    // be 0. Below 5 it shows that the click closed the splash, not the timer.
    const int ticksAtClick = splash.ticks();
    QVERIFY(ticksAtClick < 5);

    waitPeriods(period, 3);
    QCOMPARE(watcher.ticks.size(), ticksAtClick);
    QCOMPARE(splash.ticks(), ticksAtClick);
    QCOMPARE(finished.count(), 1);
}

void TestSplashAbout::splashShowsThePicture()
{
    CSplashDlg splash;
    auto *picture = splash.findChild<QLabel *>();
    QVERIFY(picture);
    const QPixmap shown = picture->pixmap();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown.size(), QSize(320, 240));
    QVERIFY(splash.width() >= 320);
    QVERIFY(splash.height() >= 240);
}

void TestSplashAbout::aboutShowsTheVersions_data()
{
    QTest::addColumn<QString>("kova");
    QTest::addColumn<QString>("peltrix");
    QTest::newRow("both tools answered") << "KOVA 3.2 (stand-in)"
                                         << "PELTRIX 1.4";
    // A null QString compares equal to the empty text that the fields return, so this row expects
    // empty fields and not the "<no field>" marker.
    QTest::newRow("no versions") << QString() << QString();
}

void TestSplashAbout::aboutShowsTheVersions()
{
    QFETCH(QString, kova);
    QFETCH(QString, peltrix);
    ScriptedUi ui;
    QStringList seen;
    // The lambda returns an int, so the QCOMPARE macros, which leave by a plain return, cannot be
    // used in it. It gathers what it sees in a list that is compared afterwards; a wrongly set
    // field adds an extra entry and so breaks the comparison.
    ui.modalHandler = [&seen](QDialog *dialog) {
        dialog->show();
        seen << dialog->windowTitle() << fieldText(*dialog, CAboutDlg::KovaVersion)
             << fieldText(*dialog, CAboutDlg::PeltrixVersion)
             << findControl<QLabel>(dialog, CAboutDlg::TitleLine)->text();
        for (int id : {CAboutDlg::KovaVersion, CAboutDlg::PeltrixVersion}) {
            const auto *edit = findControl<QLineEdit>(dialog, id);
            if (!edit->isReadOnly() || edit->alignment() != Qt::AlignCenter)
                seen << QStringLiteral("field %1 editable or not centred").arg(id);
        }
        // The click must come after the fields are read. It sets the result that the handler
        // returns and showAbout is expected to pass on.
        QTest::mouseClick(findControl<QPushButton>(dialog, CAboutDlg::OkButton), Qt::LeftButton);
        seen << (dialog->isVisible() ? QStringLiteral("still open") : QStringLiteral("closed"));
        return dialog->result();
    };

    QCOMPARE(CAboutDlg::showAbout(kova, peltrix, nullptr), int(QDialog::Accepted));
    QCOMPARE(seen, (QStringList{QStringLiteral("About Ondrel"), kova, peltrix,
                                QStringLiteral("Ondrel Version 2.1"), QStringLiteral("closed")}));
}

void TestSplashAbout::aboutShowsTheVersionsCurrentWhenShown()
{
    CAboutDlg about;
    QCOMPARE(about.kovaVersion, QString());
    QCOMPARE(about.peltrixVersion, QString());
    // The text is set after construction and changed again between two showings of the same
    // object, so the fields have to be refilled on showing, not just in the constructor.
    about.kovaVersion = QStringLiteral("1.0");
    about.show();
    QCOMPARE(fieldText(about, CAboutDlg::KovaVersion), QStringLiteral("1.0"));
    QCOMPARE(fieldText(about, CAboutDlg::PeltrixVersion), QString());
    about.reject();

    about.kovaVersion = QStringLiteral("2.0");
    about.peltrixVersion = QStringLiteral("0.9");
    about.show();
    QCOMPARE(fieldText(about, CAboutDlg::KovaVersion), QStringLiteral("2.0"));
    QCOMPARE(fieldText(about, CAboutDlg::PeltrixVersion), QStringLiteral("0.9"));
    const auto *picture = findControl<QLabel>(&about, CAboutDlg::Picture);
    QVERIFY(picture);
    QVERIFY(!picture->pixmap().isNull());
    QCOMPARE(picture->pixmap().size(), QSize(320, 240));
}

// A long version text: each field runs to the box's right edge, is wider than the part of
// the box beside the picture, and shows the text from its start.
void TestSplashAbout::aboutFieldsTakeTheBoxWidth()
{
    CAboutDlg about;
    about.kovaVersion = QStringLiteral("KOVA 1.0, learner engine built on 21 December 2026 "
                                       "for x86_64 Linux, with the rule store of release 7");
    about.peltrixVersion = QStringLiteral("PELTRIX 1.0");
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    const auto *picture = findControl<QLabel>(&about, CAboutDlg::Picture);
    const auto *ok = findControl<QPushButton>(&about, CAboutDlg::OkButton);
    for (int id : {CAboutDlg::KovaVersion, CAboutDlg::PeltrixVersion}) {
        const auto *edit = findControl<QLineEdit>(&about, id);
        QVERIFY(edit);
        QCOMPARE(edit->geometry().right(), ok->geometry().right());
        // The space beside the picture is the box width less the picture's right edge. In a box
        // 500 wide with that edge at 330, a field must be wider than 170.
        QVERIFY2(edit->width() > about.width() - picture->geometry().right(),
                 qPrintable(QStringLiteral("field %1 is %2 of %3 pixels")
                                .arg(id)
                                .arg(edit->width())
                                .arg(about.width())));
        // Setting the text of a line edit leaves the cursor at the end, and a long text scrolls to
        // it. Position 0 is what keeps the start in view.
        QCOMPARE(edit->cursorPosition(), 0);
    }
}

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is declared in a source file and not in a header.
QTEST_MAIN(TestSplashAbout)
#include "tst_splashabout.moc"
