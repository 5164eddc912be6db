#include "dialogs/CDataFileDlg.h"

#include "platform/DataExchange.h"
#include "platform/FileIo.h"
#include "platform/Messages.h"
#include "platform/TextCodec.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

#include <array>

namespace {

const QByteArray utf8ByteOrderMark("\xef\xbb\xbf");
const QString crLf = QStringLiteral("\r\n");
const QString lf = QStringLiteral("\n");
const QString cr = QStringLiteral("\r");

// The length of the line separator at text[i], or 0. These are the characters that a text
// document takes as the end of a paragraph.
qsizetype separatorLength(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r'))
        return i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n') ? 2 : 1;
    if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) ||
        c == QChar(0xfdd1))
        return 1;
    return 0;
}

QString mostFrequentLineEnd(const QStringList &lineEnds)
{
    // In order of preference on a tie.
    const std::array<QString, 3> kinds{crLf, lf, cr};
    QString best = crLf;
    qsizetype bestCount = 0;
    for (const QString &kind : kinds) {
        const qsizetype count = lineEnds.count(kind);
        if (count > bestCount) {
            best = kind;
            bestCount = count;
        }
    }
    return best;
}

QWidget *ownerOrMainWindow(QWidget *owner)
{
    if (owner)
        return owner;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (qobject_cast<QMainWindow *>(window) && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

namespace FileText {

Shown fromBytes(const QByteArray &bytes)
{
    Shown shown;
    FileTextLayout &layout = shown.layout;
    QByteArray body = bytes;
    if (bytes.startsWith(utf8ByteOrderMark) && TextCodec::isValidUtf8(bytes)) {
        layout.byteOrderMark = true;
        body = bytes.mid(utf8ByteOrderMark.size());
    }
    const QString decoded = TextCodec::decode(body, &layout.utf8);

    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < decoded.size();) {
        const qsizetype length = separatorLength(decoded, i);
        if (length == 0) {
            ++i;
            continue;
        }
        layout.lines << decoded.mid(lineStart, i - lineStart);
        layout.lineEnds << decoded.mid(i, length);
        i += length;
        lineStart = i;
    }
    layout.lines << decoded.mid(lineStart);
    layout.newLineEnd = mostFrequentLineEnd(layout.lineEnds);
    shown.text = layout.lines.join(QLatin1Char('\n'));
    return shown;
}

QByteArray toBytes(const QString &shownText, const FileTextLayout &layout)
{
    const QStringList lines = shownText.split(QLatin1Char('\n'));
    const qsizetype oldCount = layout.lines.size();
    const qsizetype newCount = lines.size();
    qsizetype same = 0;
    while (same < oldCount && same < newCount && lines.at(same) == layout.lines.at(same))
        ++same;
    qsizetype sameAtEnd = 0;
    while (sameAtEnd < oldCount - same && sameAtEnd < newCount - same &&
           lines.at(newCount - 1 - sameAtEnd) == layout.lines.at(oldCount - 1 - sameAtEnd))
        ++sameAtEnd;

    QString joined;
    joined.reserve(shownText.size() + newCount);
    for (qsizetype line = 0; line < newCount; ++line) {
        joined += lines.at(line);
        if (line == newCount - 1)
            break;
        // The line of the file whose line end this line takes; -1 for a line added.
        qsizetype old = line;
        if (line >= newCount - sameAtEnd)
            old = line - newCount + oldCount;
        else if (line >= same && line >= oldCount - sameAtEnd)
            old = -1;
        joined +=
            old >= 0 && old < layout.lineEnds.size() ? layout.lineEnds.at(old) : layout.newLineEnd;
    }
    QByteArray bytes = TextCodec::encode(joined, layout.utf8);
    if (layout.byteOrderMark)
        bytes.prepend(utf8ByteOrderMark);
    return bytes;
}

} // namespace FileText

CDataFileDlg::CDataFileDlg(const QString &caption, const QString &filePath, bool canEdit,
                           QWidget *owner)
    : QDialog(ownerOrMainWindow(owner))
    , path(filePath)
    , editable(canEdit)
    , title(caption)
{
    createControls();
    setWindowTitle(title);
    textArea->setReadOnly(!editable);
    loadFile();
    exchange(false);
    textArea->setFocus(Qt::OtherFocusReason);
}

void CDataFileDlg::createControls()
{
    setWindowTitle(QStringLiteral("Filename"));
    setSizeGripEnabled(true);

    textArea = new QPlainTextEdit(this);
    setControlId(textArea, TextArea);
    textArea->setLineWrapMode(QPlainTextEdit::NoWrap);
    textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textArea->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textArea->installEventFilter(this);
    connect(textArea, &QPlainTextEdit::textChanged, this, &CDataFileDlg::onUserChange);

    saveButton = new QPushButton(QStringLiteral("Save"), this);
    setControlId(saveButton, SaveButton);
    saveButton->setAutoDefault(false);
    saveButton->setEnabled(false);
    connect(saveButton, &QPushButton::clicked, this, &CDataFileDlg::save);

    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    setControlId(okButton, OkButton);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &CDataFileDlg::accept);

    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    setControlId(cancelButton, CancelButton);
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &CDataFileDlg::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *column = new QVBoxLayout(this);
    column->addWidget(textArea);
    column->addLayout(buttons);

    // 435 x 193 dialog units at the usual base units.
    resize(sizeHint().expandedTo(QSize(653, 314)));
}

void CDataFileDlg::loadFile()
{
    const FileIo::ReadResult read = FileIo::readWholeFile(path);
    if (read.status == FileIo::ReadStatus::OpenFailed) {
        showFileError(FileError::openFailed);
        return;
    }
    FileText::Shown shown = FileText::fromBytes(read.data);
    text = shown.text;
    fileLayout = shown.layout;
    if (read.status == FileIo::ReadStatus::ReadFailed)
        showFileError(FileError::readFailed);
}

// The text area holds text with '\n' between lines; the file's own line ends are kept in
// fileLayout. Pushing the text never counts as the user's change.
void CDataFileDlg::exchange(bool fromControls)
{
    if (!fromControls) {
        const QSignalBlocker blocker(textArea);
        textArea->setPlainText(text);
        return;
    }
    // The raw text keeps every character as shown (the plain text would turn no-break spaces
    // into blanks); paragraphs are separated by U+2029 in it.
    text = textArea->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

bool CDataFileDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Shift+Enter would insert a line separator that is no line end in the file; it starts a
    // new line like Enter.
    if (watched == textArea && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ShiftModifier) && !textArea->isReadOnly()) {
            textArea->textCursor().insertBlock();
            textArea->ensureCursorVisible();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CDataFileDlg::onUserChange()
{
    saveButton->setEnabled(true);
    modified = true;
}

void CDataFileDlg::save()
{
    exchange(true);
    if (Ui::instance().message(
            this, QStringLiteral("Are you sure you want to overwrite the old file?"),
            Caption::confirmation, Ui::Icon::Question, Ui::Buttons::YesNo) == Ui::Button::Yes)
        writeFile();
}

void CDataFileDlg::accept()
{
    if (modified) {
        exchange(true);
        if (Ui::instance().message(
                this, QStringLiteral("The current file has been modified! Do you want to save it?"),
                Caption::confirmation, Ui::Icon::Question, Ui::Buttons::YesNo) == Ui::Button::Yes)
            writeFile();
    }
    QDialog::accept();
}

// The file is replaced only once the whole new text is written, so a failure leaves the old
// content whole; a missing file is never created.
void CDataFileDlg::writeFile()
{
    const QByteArray bytes = FileText::toBytes(text, fileLayout);
    switch (FileIo::saveExistingFile(path, bytes)) {
    case FileIo::WriteStatus::OpenFailed:
        showFileError(FileError::openFailed);
        return;
    case FileIo::WriteStatus::WriteFailed:
        showFileError(FileError::writeFailed);
        return;
    case FileIo::WriteStatus::Ok:
        break;
    }
    // Later saves keep the line ends that the file has now.
    fileLayout = FileText::fromBytes(bytes).layout;
    saveButton->setEnabled(false);
    modified = false;
}

void CDataFileDlg::showFileError(const QString &message)
{
    // While the file is read the window is not shown yet; its owner shows the message then.
    showError(isVisible() ? this : parentWidget(), message);
}
