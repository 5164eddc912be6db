#include "platform/FileChooserDialog.h"
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/QtUi.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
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
        // Leaves the tree before removing it, since a test may have made a folder inside it the
        // current one.
        if (::chdir(before.constData()) != 0)
            qWarning("cannot return to the test's folder");
        removeTree(top);
    }
    // A copy would remove the same tree a second time.
    TreeAndFolderRestore(const TreeAndFolderRestore &) = delete;
    TreeAndFolderRestore &operator=(const TreeAndFolderRestore &) = delete;

    const QString top;
    // Read when the object is made, so the object must exist before the test changes folder.
    const QByteArray before = FileName::toNative(FileSystem::currentDirectory());
};

} // namespace

class TestQtUi : public QObject
{
    Q_OBJECT

private slots:
    void shortTextKeepsCaptionVisible_data();
    void shortTextKeepsCaptionVisible();
    void openDialogFindsEveryName_data();
    void openDialogFindsEveryName();
    void typedPathGoesToTheNameField_data();
    void typedPathGoesToTheNameField();
};

void TestQtUi::shortTextKeepsCaptionVisible_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("port number") << QStringLiteral("2703") << QStringLiteral("Port Number");
    QTest::newRow("long caption") << QStringLiteral("OK?")
                                  << QStringLiteral("Test notification message");
}

// The box must be wide enough for its caption even when the text alone would need far less, as
// with "OK?" under a long caption.
void TestQtUi::shortTextKeepsCaptionVisible()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    // Stays 0 unless the callback finds a message box.
    int width = 0;
    // Queued before message(), which returns only after the box has closed; the timer fires inside
    // the box's own event loop.
    QTimer::singleShot(0, this, [&width] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            width = box->width();
            box->accept();
        }
    });

    QtUi().message(nullptr, text, caption, Ui::Icon::None, Ui::Buttons::Ok);

    // The caption is measured in the title bar's font, which may differ from the font of the text.
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    QVERIFY2(width >= metrics.horizontalAdvance(caption) + QtUi::titleBarAllowance,
             qPrintable(QString::number(width)));
}

void TestQtUi::openDialogFindsEveryName_data()
{
    QTest::addColumn<QByteArrayList>("files"); // made below the test's folder
    QTest::addColumn<QByteArray>("start");     // below the test's folder
    QTest::addColumn<bool>("fromCurrentFolder");
    // Empty where Qt's own dialog is expected to open; the test derives its expectation from that.
    QTest::addColumn<QByteArrayList>("path"); // the names to open, from the start
    QTest::addColumn<QStringList>("listed");  // what the start folder shows
    // Stands in the list for a byte that cannot be decoded.
    const QString unknown(QChar(char16_t(0xFFFD)));
    QTest::newRow("UTF-8 names: Qt's dialog")
        << QByteArrayList{"d\xc3\xa9j\xc3\xa0/caf\xc3\xa9.dat"} << QByteArray("d\xc3\xa9j\xc3\xa0")
        << false << QByteArrayList() << QStringList();
    // One such name is enough to bring up the program's own list. notes.txt is absent from it
    // because the filter lets only *.dat through.
    QTest::newRow("a Latin-1 file")
        << QByteArrayList{"ok/caf\xe9.dat", "ok/notes.txt", "ok/plain.dat"} << QByteArray("ok")
        << false << QByteArrayList{"caf\xe9.dat"}
        << QStringList{"caf" + unknown + ".dat", "plain.dat"};
    // Here the file's name is valid UTF-8 and only the folder's is not. The capital .DAT must
    // still match the *.dat filter.
    QTest::newRow("in a Latin-1 folder, the current one")
        << QByteArrayList{"d\xe9j/r\xc3\xa9sum\xc3\xa9 \"x\".DAT"} << QByteArray("d\xe9j") << true
        << QByteArrayList{"r\xc3\xa9sum\xc3\xa9 \"x\".DAT"}
        << QStringList{QStringLiteral("r\u00e9sum\u00e9 \"x\".DAT")};
    // Two steps: the first enters sub\xff, the second picks x\xe9.dat in it. The listing expected
    // is that of top alone.
    QTest::newRow("below a Latin-1 folder")
        << QByteArrayList{"top/sub\xff/x\xe9.dat", "top/sub\xff/a.dat", "top/a.dat"}
        << QByteArray("top") << false << QByteArrayList{"sub\xff", "x\xe9.dat"}
        << QStringList{"sub" + unknown, QStringLiteral("a.dat")};
}

// Qt's dialog leaves out names that are not UTF-8 and cannot enter a folder so named; where
// the user would meet one, the folder is listed by its bytes, and the name chosen by keyboard
// comes back byte for byte.
void TestQtUi::openDialogFindsEveryName()
{
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArray, start);
    QFETCH(bool, fromCurrentFolder);
    QFETCH(QByteArrayList, path);
    QFETCH(QStringList, listed);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared after dir and so destroyed before it: the tree is gone by the time QTemporaryDir
    // cleans up.
    const TreeAndFolderRestore restore(FileSystem::canonicalName(dir.path()));
    const QByteArray top = FileName::toNative(restore.top);
    for (const QByteArray &file : files) {
        const QString name = FileName::fromNative(top + '/' + file);
        // Makes the parent folder, so "top/sub\xff/x\xe9.dat" first creates top/sub\xff.
        QVERIFY(FileSystem::makePath(name.left(name.lastIndexOf(QLatin1Char('/')))));
        QVERIFY(FileIo::writeFile(name, "object(x)."));
    }
    const QString folder = FileName::fromNative(top + '/' + start);
    if (fromCurrentFolder)
        QCOMPARE(::chdir(FileName::toNative(folder).constData()), 0);

    bool qtDialog = false;
    QStringList shown;
    QTimer poll;
    // The timer repeats, so the callback keeps looking until one of the two dialogs is up, then
    // stops it so that the dialog is handled once.
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            poll.stop();
            qtDialog = true;
            dialog->reject();
        } else if (auto *chooser = qobject_cast<FileChooserDialog *>(modal)) {
            poll.stop();
            auto *list = chooser->findChild<QListWidget *>();
            // Noted before any key is pressed, because entering a folder changes the list.
            for (int i = 0; i < list->count(); ++i)
                shown << list->item(i)->text();
            for (const QByteArray &step : path) {
                const auto items = list->findItems(FileName::display(FileName::fromNative(step)),
                                                   Qt::MatchExactly);
                // Gives up when the name is missing or ambiguous, or when an earlier step has
                // already closed the chooser.
                if (items.size() != 1 || !chooser->isVisible())
                    break;
                list->setCurrentItem(items.first());
                QTest::keyClick(list, Qt::Key_Return);
            }
            // Without this a path that led to no file would leave the chooser open and the test
            // would hang instead of failing.
            if (chooser->isVisible())
                chooser->reject();
        }
    });
    poll.start(0);
    const QString filter = QStringLiteral("Data file (*.dat)|*.dat||");
    const QString chosen = fromCurrentFolder ? QtUi().openFile(nullptr, filter)
                                             : QtUi().openFileIn(nullptr, filter, folder);
    QCOMPARE(qtDialog, path.isEmpty());
    QCOMPARE(shown, listed);
    // Compared as bytes, since two different undecodable names can look alike when displayed.
    if (!path.isEmpty())
        QCOMPARE(FileName::toNative(chosen), top + '/' + start + '/' + path.join('/'));
}

void TestQtUi::typedPathGoesToTheNameField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("chosen"); // below the folder; empty: the chooser stays open
    QTest::newRow("a path into a folder") << QStringLiteral("sub/b.dat") << QByteArray("sub/b.dat");
    QTest::newRow("a listed name") << QStringLiteral("a.dat") << QByteArray("a.dat");
    QTest::newRow("a folder, then a name")
        << QStringLiteral("sub\nb.dat") << QByteArray("sub/b.dat");
    QTest::newRow("nothing there") << QStringLiteral("none.dat") << QByteArray();
}

// In the chooser for folders Qt's dialog cannot show, the keys go to the file-name field: a
// typed path opens, a folder is entered, a name that is not there is said and nothing chosen.
void TestQtUi::typedPathGoesToTheNameField()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, chosen);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TreeAndFolderRestore restore(FileSystem::canonicalName(dir.path()));
    const QByteArray top = FileName::toNative(restore.top);
    for (const QByteArray &file : {QByteArray("x\xe9.dat"), QByteArray("a.dat"),
                                   QByteArray("sub/b.dat"), QByteArray("sub/c.dat")}) {
        const QString name = FileName::fromNative(top + '/' + file);
        QVERIFY(FileSystem::makePath(name.left(name.lastIndexOf(QLatin1Char('/')))));
        QVERIFY(FileIo::writeFile(name, "object(x)."));
    }
    bool typedIntoField = false;
    bool missingSaid = false;
    // The box comes up while the keys are being typed, so a timer of its own answers it.
    QTimer boxPoll;
    connect(&boxPoll, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            missingSaid = box->text().contains(QStringLiteral("cannot be found"));
            box->button(QMessageBox::Ok)->click();
        }
    });
    boxPoll.start(0);
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *chooser = qobject_cast<FileChooserDialog *>(QApplication::activeModalWidget());
        if (!chooser || typedIntoField)
            return;
        QWidget *focused = chooser->focusWidget();
        typedIntoField = qobject_cast<QLineEdit *>(focused) != nullptr;
        if (!typedIntoField)
            return;
        for (const QString &part : typed.split(QLatin1Char('\n'))) {
            QTest::keyClicks(focused, part);
            QTest::keyClick(focused, Qt::Key_Return);
        }
        if (chooser->isVisible())
            QTimer::singleShot(0, chooser, [chooser] {
                if (!QApplication::activeModalWidget() ||
                    QApplication::activeModalWidget() == chooser)
                    chooser->reject();
            });
    });
    poll.start(0);
    // The chooser says through the program's Ui that a name is not there.
    QtUi qtUi;
    Ui *const previous = Ui::install(&qtUi);
    const QString result =
        qtUi.openFileIn(nullptr, QStringLiteral("Data file (*.dat)|*.dat||"), restore.top);
    Ui::install(previous);
    poll.stop();
    boxPoll.stop();
    QVERIFY(typedIntoField);
    QCOMPARE(FileName::toNative(result), chosen.isEmpty() ? QByteArray() : top + '/' + chosen);
    QCOMPARE(missingSaid, chosen.isEmpty());
}

QTEST_MAIN(TestQtUi)
#include "tst_qtui.moc"
