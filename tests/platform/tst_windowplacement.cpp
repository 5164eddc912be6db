/*
 * Tests where windows are put, first as plain arithmetic and then on screen. The arithmetic test
 * passes sizes and owner rectangles to placedFrame with a fixed screen area. The other opens
 * message boxes through QtUi, and a timer callback queued beforehand records the box's frame and
 * closes it, because message() blocks until then.
 */
#include "platform/QtUi.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

// Windows over their owners and inside the screen: the rule on rectangles, and the message
// boxes of the program's own Ui on the real (offscreen) screen.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void placedFrame_data();
    void placedFrame();
    void messageBoxOverOwner_data();
    void messageBoxOverOwner();
};

void TestWindowPlacement::placedFrame_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QRect>("expected");
    // A null rectangle means that there is no owner.
    const QRect noOwner;
    // The screen is 1280 x 1024 with a 40-pixel panel at the top.
    QTest::newRow("centred over the owner")
        << QSize(200, 100) << QRect(100, 200, 600, 400) << QRect(300, 350, 200, 100);
    // Across (1280 - 200) / 2 = 540; down 40 + (984 - 100) / 2 = 482, so the panel's height
    // counts.
    QTest::newRow("no owner: the middle of the screen")
        << QSize(200, 100) << noOwner << QRect(540, 482, 200, 100);
    // Centring gives 1100,900, which is pulled back to 1280 - 400 = 880 and 1024 - 300 = 724.
    QTest::newRow("owner at the bottom right")
        << QSize(400, 300) << QRect(1100, 900, 400, 300) << QRect(880, 724, 400, 300);
    QTest::newRow("owner above the top")
        << QSize(400, 300) << QRect(-300, -200, 400, 300) << QRect(0, 40, 400, 300);
    // Centring gives a top of 200 + (400 - 2000) / 2 = -600. The top edge wins, so the frame
    // starts at 40 and runs out below.
    QTest::newRow("taller than the screen")
        << QSize(300, 2000) << QRect(100, 200, 600, 400) << QRect(250, 40, 300, 2000);
}

void TestWindowPlacement::placedFrame()
{
    QFETCH(QSize, size);
    QFETCH(QRect, owner);
    QFETCH(QRect, expected);
    // The leading :: is needed because this slot has the same name and hides the function under
    // test.
    QCOMPARE(::placedFrame(size, owner, QRect(0, 40, 1280, 984)), expected);
}

void TestWindowPlacement::messageBoxOverOwner_data()
{
    QTest::addColumn<bool>("withOwner");
    QTest::addColumn<QString>("text");
    QTest::newRow("owner at the screen's corner") << true << QStringLiteral("Short.");
    // Forty line feeds, each replaced by a whole line, give a box much taller than its owner.
    QTest::newRow("long text, owner at the corner")
        << true << QString(40, QLatin1Char('\n')).replace(QLatin1Char('\n'), "A line of text.\n");
    QTest::newRow("no owner") << false
                              << QStringLiteral("Fundamental data are not been "
                                                "specified yet.");
}

void TestWindowPlacement::messageBoxOverOwner()
{
    QFETCH(bool, withOwner);
    QFETCH(QString, text);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.resize(300, 200);
    // Half of the owner's width and height lies beyond the corner, so a box merely centred on it
    // would stick out.
    owner.move(available.right() - 150, available.bottom() - 100);
    if (withOwner)
        owner.show();
    QtUi ui;
    QRect shown;
    QTimer::singleShot(0, this, [&shown] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // The frame, not the inner geometry, so that the title bar and borders must fit too.
            shown = box->frameGeometry();
            box->accept();
        }
    });

    ui.message(withOwner ? &owner : nullptr, text, QStringLiteral("Caption"), Ui::Icon::Error,
               Ui::Buttons::Ok);

    // Still null if no message box was active when the timer fired.
    QVERIFY(!shown.isNull());
    QVERIFY2(available.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(shown.x())
                                                       .arg(shown.y())
                                                       .arg(shown.width())
                                                       .arg(shown.height())));
    // Two pixels of slack allow for rounding when the sizes are halved.
    if (!withOwner) {
        QVERIFY(qAbs(shown.center().x() - available.center().x()) <= 2);
        QVERIFY(qAbs(shown.center().y() - available.center().y()) <= 2);
    }
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
