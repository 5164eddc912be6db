#include "dialogs/CAboutDlg.h"
#include "dialogs/CCrossValidationDlg.h"
#include "dialogs/CDataFileDlg.h"
#include "dialogs/CPreprocessDlg.h"
#include "dialogs/CSettingsDlg.h"
#include "dialogs/CSplashDlg.h"
#include "dialogs/CWizardDlg.h"
#include "paramwindows/CArgModeDlg.h"
#include "paramwindows/CCriterionDlg.h"
#include "paramwindows/CLearnParamsDlg.h"
#include "paramwindows/CStartAssertionDlg.h"
#include "session/SessionSettings.h"
#include "support/ScriptedUi.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// Every dialog of the program appears over its owner and wholly inside the screen, wherever
// the owner stands; without a window manager nothing else would put it right.
namespace {

using Maker = std::function<std::unique_ptr<QDialog>(QWidget *owner)>;

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestDialogPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void insideScreenOverOwner_data();
    void insideScreenOverOwner();

private:
    QTemporaryDir dir;
    QString dataFile;
};

void TestDialogPlacement::initTestCase()
{
    dataFile = dir.filePath(QStringLiteral("train.dat"));
    QFile file(dataFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("concept_list([class(X)=.pos]).\r\ndescriptor(color(X,Y),nominal,[red]).\r\n"
               "object(o1,[class(o1)=.pos,color(o1,red)]).\r\n");
}

void TestDialogPlacement::insideScreenOverOwner_data()
{
    QTest::addColumn<Maker>("make");
    QTest::addColumn<QString>("ownerAt"); // "none", "middle", "corner" or "above"
    const QString &data = dataFile;
    const QList<std::pair<const char *, Maker>> dialogs{
        {"Settings", [](QWidget *o) { return std::make_unique<CSettingsDlg>(o); }},
        {"About", [](QWidget *o) { return std::make_unique<CAboutDlg>(o); }},
        {"splash", [](QWidget *o) { return std::make_unique<CSplashDlg>(o, 60000); }},
        {"pre-processing", [](QWidget *o) { return std::make_unique<CPreprocessDlg>(o); }},
        {"wizard", [](QWidget *o) { return std::make_unique<CWizardDlg>(o); }},
        {"text file viewer",
         [data](QWidget *o) {
             return std::make_unique<CDataFileDlg>(QStringLiteral("Data"), data, true, o);
         }},
        {"cross-validation",
         [data](QWidget *o) { return std::make_unique<CCrossValidationDlg>(data, o); }},
        {"Learning parameters", [](QWidget *o) { return std::make_unique<CLearnParamsDlg>(o); }},
        {"criterion", [](QWidget *o) { return std::make_unique<CCriterionDlg>("poscov", o); }},
        {"starting assertion",
         [](QWidget *o) {
             return std::make_unique<CStartAssertionDlg>(
                 "class(X)=.pos", "descriptor(color(X,Y),nominal,[red]).\r\n", "", o);
         }},
        {"argument mode", [](QWidget *o) { return std::make_unique<CArgModeDlg>("1", "X", o); }},
    };
    for (const auto &[name, make] : dialogs) {
        for (const char *at : {"none", "middle", "corner", "above"})
            QTest::addRow("%s, owner %s", name, at) << make << QString::fromLatin1(at);
    }
}

void TestDialogPlacement::insideScreenOverOwner()
{
    QFETCH(Maker, make);
    QFETCH(QString, ownerAt);
    const ScriptedUi ui;
    sessionSettings = SessionSettings();
    sessionSettings.dataFile = dataFile;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.resize(400, 300);
    if (ownerAt == QLatin1String("corner"))
        owner.move(available.right() - 100, available.bottom() - 80);
    else if (ownerAt == QLatin1String("above"))
        owner.move(available.left() - 200, available.top() - 250);
    else
        owner.move(available.center() - QPoint(200, 150));
    const bool withOwner = ownerAt != QLatin1String("none");
    if (withOwner)
        owner.show();

    const std::unique_ptr<QDialog> dialog = make(withOwner ? &owner : nullptr);
    dialog->show();

    const QRect frame = dialog->frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(describe(frame) + " in " + describe(available)));
    const QRect over = withOwner ? owner.frameGeometry() : available;
    // Centred where that leaves it on the screen.
    if (ownerAt != QLatin1String("corner") && ownerAt != QLatin1String("above")) {
        QVERIFY2(qAbs(frame.center().x() - over.center().x()) <= 2, qPrintable(describe(frame)));
        QVERIFY2(qAbs(frame.center().y() - over.center().y()) <= 2, qPrintable(describe(frame)));
    }
    dialog->close();
}

QTEST_MAIN(TestDialogPlacement)
#include "tst_dialogplacement.moc"
