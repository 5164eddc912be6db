#include "platform/QtUi.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

class TestQtUi : public QObject
{
    Q_OBJECT

private slots:
    void shortTextKeepsCaptionVisible_data();
    void shortTextKeepsCaptionVisible();
};

void TestQtUi::shortTextKeepsCaptionVisible_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("port number") << QStringLiteral("2703") << QStringLiteral("Port Number");
    QTest::newRow("long caption") << QStringLiteral("OK?")
                                  << QStringLiteral("Test notification message");
}

void TestQtUi::shortTextKeepsCaptionVisible()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    int width = 0;
    QTimer::singleShot(0, this, [&width] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            width = box->width();
            box->accept();
        }
    });

    QtUi().message(nullptr, text, caption, Ui::Icon::None, Ui::Buttons::Ok);

    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    QVERIFY2(width >= metrics.horizontalAdvance(caption) + QtUi::titleBarAllowance,
             qPrintable(QString::number(width)));
}

QTEST_MAIN(TestQtUi)
#include "tst_qtui.moc"
