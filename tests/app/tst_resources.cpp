/*
 * Checks the pictures and help pages built into the program against the functions that look them
 * up. A slot ending in _data fills a table, and the slot it is named after runs once per row with
 * the values QFETCH takes from it. The helpers form a chain: resourcePath turns a qrc: URL into a
 * resource path, resourceBytes reads it, and hasAnchor searches the decoded page. A failure along
 * that chain comes out as an empty value, which the tests then reject. The tests share no changing
 * state, so their order does not matter.
 */
#include "resources/BundledIcons.h"
#include "resources/HelpTexts.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextDocument>
#include <QtEndian>

namespace {

const QStringList toolbarIconNames = {
    QStringLiteral("start-wizard"),    QStringLiteral("open-data-file"),
    QStringLiteral("open-rule-file"),  QStringLiteral("show-data-file"),
    QStringLiteral("show-rule-file"),  QStringLiteral("learning-parameters"),
    QStringLiteral("training-report"), QStringLiteral("training-rules"),
    QStringLiteral("testing-report"),  QStringLiteral("start-learning"),
    QStringLiteral("start-testing"),   QStringLiteral("about"),
    QStringLiteral("context-help"),    QStringLiteral("help-topics"),
};

// Empty bytes stand both for a resource that cannot be opened and for one without content. The
// empty path that resourcePath returns for a foreign URL ends here as empty bytes too, so callers
// need a single check.
QByteArray resourceBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A resource path for a qrc: URL, or an empty string for any other URL.
QString resourcePath(const QUrl &url)
{
    if (url.scheme() != QLatin1String("qrc"))
        return {};
    // The fragment is not part of path(): "qrc:/help/tasks.html#open" becomes ":/help/tasks.html".
    // Callers that need the anchor must take it from the URL.
    return QLatin1Char(':') + url.path();
}

// A plain text search, not HTML parsing: the pages must write an anchor exactly as <a name="x">,
// in lower case, with double quotes and no other attribute. An id attribute does not count.
bool hasAnchor(const QString &page, const QString &anchor)
{
    return page.contains(QStringLiteral("<a name=\"%1\">").arg(anchor));
}

// Counts pixels that are at least partly opaque. An image without an alpha channel has every pixel
// counted, so this number means something only together with a check of the alpha channel.
int visiblePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void iconsExistInEverySize_data();
    void iconsExistInEverySize();
    void programIconHasTheInstalledSizes();
    void unknownIconIsNull();
    void pictureIsA24BitBitmapOf320By240();
    void commandHasWhatsThisAndHelpPage_data();
    void commandHasWhatsThisAndHelpPage();
    void idWithoutHelpGetsNoTextAndTheContents();
    void helpLinksAndImagesResolve_data();
    void helpLinksAndImagesResolve();
};

void TestResources::iconsExistInEverySize_data()
{
    QTest::addColumn<QString>("name");
    // The program icon joins the toolbar names and so must meet the same demands. newRow copies
    // its tag, so the temporary text behind qPrintable need not outlive the statement.
    for (const QString &name : toolbarIconNames + QStringList{QStringLiteral("ondrel")})
        QTest::newRow(qPrintable(name)) << name;
}

// Every button must show a picture on a machine without an icon theme.
void TestResources::iconsExistInEverySize()
{
    QFETCH(QString, name);
    // The 32 pixel picture lies directly under /icons; the other two sizes have a directory of
    // their own.
    const QList<std::pair<QString, int>> files = {
        {QStringLiteral(":/icons/%1.png").arg(name), 32},
        {QStringLiteral(":/icons/16x16/%1.png").arg(name), 16},
        {QStringLiteral(":/icons/64x64/%1.png").arg(name), 64},
    };
    for (const auto &[path, size] : files) {
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY2(image.hasAlphaChannel(), qPrintable(path));
        // Catches a picture that loads with the right size but is practically blank. At 16 pixels
        // the bound is 256 / 8 = 32, so at least 33 pixels must show; at 64 pixels it is 512.
        QVERIFY2(visiblePixels(image) > size * size / 8, qPrintable(path));
    }
    // The files may all be present and still not be used, so the icon itself must offer the three
    // sizes.
    const QIcon icon = bundledIcon(name);
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 32, 64})
        QVERIFY(sizes.contains(QSize(size, size)));
    QVERIFY(!commandIcon(name).isNull());
}

void TestResources::programIconHasTheInstalledSizes()
{
    const QList<QSize> sizes = programIcon().availableSizes();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        // As with the toolbar pictures, 32 is the size without a directory. For 48, arg fills both
        // places of %1 and gives ":/icons/48x48/ondrel.png".
        const QString path = size == 32 ? QStringLiteral(":/icons/ondrel.png")
                                        : QStringLiteral(":/icons/%1x%1/ondrel.png").arg(size);
        // A missing file gives a null image of size 0 by 0, so this comparison also covers
        // existence.
        QCOMPARE(QImage(path).size(), QSize(size, size));
    }
}

void TestResources::unknownIconIsNull()
{
    QVERIFY(bundledIcon(QStringLiteral("no-such-icon")).isNull());
    QVERIFY(themeIconName(QStringLiteral("no-such-icon")).isEmpty());
}

// Reads the raw header first, because QImage would hide how the pixels are stored, and then loads
// the picture through Qt.
void TestResources::pictureIsA24BitBitmapOf320By240()
{
    const QByteArray bmp = resourceBytes(QStringLiteral(":/images/ondrel.bmp"));
    // Must come before the header reads: the furthest of them ends at byte 34, well inside the 54
    // bytes asked for here.
    QVERIFY(bmp.size() >= 54);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    const auto *header = reinterpret_cast<const uchar *>(bmp.constData());
    QCOMPARE(qFromLittleEndian<qint32>(header + 18), 320);
    // The height is signed. A bitmap stored from the top row down has a negative height and would
    // fail here.
    QCOMPARE(qFromLittleEndian<qint32>(header + 22), 240);
    QCOMPARE(qFromLittleEndian<quint16>(header + 28), quint16(24));
    QCOMPARE(qFromLittleEndian<quint32>(header + 30), 0u); // uncompressed
    // The size recorded in the header must match the real one, so a truncated or padded file is
    // noticed.
    QCOMPARE(qFromLittleEndian<quint32>(header + 2), quint32(bmp.size()));

    const QImage picture(QStringLiteral(":/images/ondrel.bmp"));
    QCOMPARE(picture.size(), QSize(320, 240));
    QVERIFY(!picture.hasAlphaChannel());
    // The PNG copy must show the same picture.
    const QImage copy(QStringLiteral(":/images/ondrel.png"));
    // Images of different formats never compare equal, so both are brought to one format first.
    QCOMPARE(copy.convertToFormat(QImage::Format_RGB32),
             picture.convertToFormat(QImage::Format_RGB32));
}

void TestResources::commandHasWhatsThisAndHelpPage_data()
{
    QTest::addColumn<int>("commandId");
    QTest::addColumn<QString>("name");
    const QList<std::pair<int, const char *>> commands = {
        {32776, "Open data file"},
        {32775, "Open rule file"},
        {32777, "Close data file"},
        {32778, "Close rule file"},
        {32794, "Start Wizard"},
        {57665, "Exit"},
        {32784, "Show/Edit data file"},
        {32786, "Set learning parameters"},
        {32788, "Show rule file"},
        {32790, "Show training report file"},
        {32801, "Show training output rule file"},
        {32792, "Show testing report file"},
        {59392, "Toolbar"},
        {59393, "Status Bar"},
        {32779, "Settings"},
        {32802, "Pre-process data"},
        {32803, "Show PELTRIX information"},
        {32804, "Show PELTRIX help"},
        {32781, "Start Learning"},
        {32782, "Start Testing"},
        {32796, "Show KOVA information"},
        {57667, "Help Topics"},
        {57664, "About Ondrel"},
        {57669, "What's This?"},
    };
    for (const auto &[id, name] : commands)
        QTest::newRow(name) << id << QString::fromLatin1(name);
}

// Three lookups must agree on a command: its text, its place in the list of commands with help,
// and its page.
void TestResources::commandHasWhatsThisAndHelpPage()
{
    QFETCH(int, commandId);
    QFETCH(QString, name);
    const QString text = whatsThisText(commandId);
    // Qt decides by this same test whether to show the text as HTML or as plain text.
    QVERIFY(Qt::mightBeRichText(text));
    QVERIFY2(text.contains(name.toHtmlEscaped()), qPrintable(text));
    QVERIFY(commandsWithHelp().contains(commandId));

    const QUrl page = helpPage(commandId);
    const QByteArray html = resourceBytes(resourcePath(page));
    QVERIFY2(!html.isEmpty(), qPrintable(page.toString()));
    // A page without a fragment only has to exist; with one, the anchor must be in that page.
    if (page.hasFragment())
        QVERIFY2(hasAnchor(QString::fromUtf8(html), page.fragment()), qPrintable(page.toString()));
}

void TestResources::idWithoutHelpGetsNoTextAndTheContents()
{
    for (int id : {0, 57600, 57601, 57634, -1}) {
        QVERIFY(whatsThisText(id).isEmpty());
        QCOMPARE(helpPage(id), helpContentsPage());
    }
    QVERIFY(!resourceBytes(resourcePath(helpContentsPage())).isEmpty());
    const QList<int> ids = commandsWithHelp();
    // A set drops duplicates, so equal sizes prove that no id is listed twice: 5, 7, 5 would give
    // 2 against 3.
    QCOMPARE(QSet<int>(ids.cbegin(), ids.cend()).size(), ids.size());
}

void TestResources::helpLinksAndImagesResolve_data()
{
    QTest::addColumn<QString>("page");
    for (const char *page :
         {"index.html", "tasks.html", "commands.html", "dialogs.html", "reference.html"})
        QTest::newRow(page) << QString::fromLatin1(page);
}

// A broken link or a missing picture in the help is only ever seen by a user.
void TestResources::helpLinksAndImagesResolve()
{
    QFETCH(QString, page);
    const QUrl pageUrl(QStringLiteral("qrc:/help/") + page);
    const QString html = QString::fromUtf8(resourceBytes(resourcePath(pageUrl)));
    QVERIFY(!html.isEmpty());
    static const QRegularExpression reference(QStringLiteral("(href|src)=\"([^\"]*)\""));
    int checked = 0;
    for (const QRegularExpressionMatch &match : reference.globalMatch(html)) {
        // Links are resolved against the page that holds them: "#top" stays on the page, and
        // "tasks.html" becomes "qrc:/help/tasks.html". A web address gets an empty path from
        // resourcePath and fails, so the help may refer only to bundled resources.
        const QUrl target = pageUrl.resolved(QUrl(match.captured(2)));
        const QString path = resourcePath(target);
        QVERIFY2(!path.isEmpty() && QFile::exists(path), qPrintable(match.captured(0)));
        if (target.hasFragment()) {
            const QString targetHtml = QString::fromUtf8(resourceBytes(path));
            QVERIFY2(hasAnchor(targetHtml, target.fragment()), qPrintable(match.captured(0)));
        }
        ++checked;
    }
    // Without this, a page in which the pattern finds nothing would pass unchecked.
    QVERIFY(checked > 0);
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
