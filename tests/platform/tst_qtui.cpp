#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/QtUi.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

// Goes back to the folder it was made in, and removes the tree (Qt cannot remove folders whose
// names are not UTF-8).
struct TreeAndFolderRestore
{
    explicit TreeAndFolderRestore(const QString &tree)
        : top(tree)
    {}
    ~TreeAndFolderRestore()
    {
        if (::chdir(before.constData()) != 0)
            qWarning("cannot return to the test's folder");
        removeTree(top);
    }
    TreeAndFolderRestore(const TreeAndFolderRestore &) = delete;
    TreeAndFolderRestore &operator=(const TreeAndFolderRestore &) = delete;

    const QString top;
    const QByteArray before = FileName::toNative(FileSystem::currentDirectory());
};

} // namespace

class TestQtUi : public QObject
{
    Q_OBJECT

private slots:
    void shortTextKeepsCaptionVisible_data();
    void shortTextKeepsCaptionVisible();
    void openDialogStartsInAFolderItCanEnter_data();
    void openDialogStartsInAFolderItCanEnter();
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

void TestQtUi::openDialogStartsInAFolderItCanEnter_data()
{
    QTest::addColumn<QByteArray>("below"); // folders made below the test's folder
    QTest::addColumn<QByteArray>("expectedBelow");
    QTest::newRow("UTF-8 names") << QByteArray("d\xc3\xa9j\xc3\xa0/sub")
                                 << QByteArray("d\xc3\xa9j\xc3\xa0/sub");
    QTest::newRow("Latin-1 byte") << QByteArray("d\xe9j\xe0") << QByteArray();
    QTest::newRow("below a Latin-1 folder") << QByteArray("ok/d\xe9j/sub") << QByteArray("ok");
}

// Started in a folder whose name Qt cannot hold, the dialog would list the drives; it lists
// the nearest folder above instead, and stays where it is asked when it can.
void TestQtUi::openDialogStartsInAFolderItCanEnter()
{
    QFETCH(QByteArray, below);
    QFETCH(QByteArray, expectedBelow);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TreeAndFolderRestore restore(FileSystem::canonicalName(dir.path()));
    const QByteArray top = FileName::toNative(restore.top);
    const QString folder = FileName::fromNative(top + '/' + below);
    QVERIFY(FileSystem::makePath(folder));
    const QString expected =
        FileName::fromNative(expectedBelow.isEmpty() ? top : top + '/' + expectedBelow);
    const QString filter = QStringLiteral("Data file (*.dat)|*.dat||");

    QString shown;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&shown, &poll] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            poll.stop();
            shown = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    // The current folder, where the dialog starts unless told otherwise, then a given one.
    QCOMPARE(::chdir(FileName::toNative(folder).constData()), 0);
    poll.start(0);
    QtUi().openFile(nullptr, filter);
    QCOMPARE(shown, expected);
    QCOMPARE(::chdir("/"), 0);
    shown.clear();
    poll.start(0);
    QtUi().openFileIn(nullptr, filter, folder);
    QCOMPARE(shown, expected);
}

QTEST_MAIN(TestQtUi)
#include "tst_qtui.moc"
