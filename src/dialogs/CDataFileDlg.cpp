#include "dialogs/CDataFileDlg.h"

#include "platform/Controls.h"
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/Messages.h"
#include "platform/Ui.h"
#include "textview/OutputTextView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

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

CDataFileDlg::CDataFileDlg(const QString &caption, const QString &filePath, bool canEdit,
                           QWidget *owner)
    : ExchangeDialog(ownerOrMainWindow(owner))
    , path(filePath)
    , editable(canEdit)
    , title(caption)
{
    createControls();
    // The caption is the file's name, which may hold bytes that are not UTF-8.
    setWindowTitle(FileName::display(title));
    textArea->setReadOnly(!editable);
    loadFile();
    updateData(false);
    textArea->setFocus(Qt::OtherFocusReason);
}

void CDataFileDlg::showLine(int line)
{
    const OutputTextStore &store = textArea->store();
    int linesBefore = 0;
    for (qsizetype b = 0; b < store.blockCount() && line > 0; ++b) {
        const OutputTextStore::Block block = store.block(b);
        if (linesBefore == line - 1) {
            // The line from this block to the end of the block that ends it.
            qsizetype last = b;
            while (last + 1 < store.blockCount() && !store.block(last).endsLine)
                ++last;
            const OutputTextStore::Block end = store.block(last);
            textArea->select(block.start, end.start + end.length);
            textArea->ensureVisible(block.start);
            return;
        }
        linesBefore += block.endsLine ? 1 : 0;
    }
}

void CDataFileDlg::createControls()
{
    setWindowTitle(QStringLiteral("Filename"));
    setSizeGripEnabled(true);

    textArea = makeControl<OutputTextView>(TextArea, this);
    textArea->setLineWrapping(false);
    textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textArea->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textArea->installEventFilter(this);
    connect(textArea, &OutputTextView::edited, this, &CDataFileDlg::onUserChange);

    saveButton = makeButton(SaveButton, QStringLiteral("Save"), this);
    saveButton->setAutoDefault(false);
    saveButton->setEnabled(false);
    connect(saveButton, &QPushButton::clicked, this, &CDataFileDlg::save);

    QPushButton *okButton = makeButton(OkButton, QStringLiteral("OK"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &CDataFileDlg::accept);

    QPushButton *cancelButton = makeButton(CancelButton, QStringLiteral("Cancel"), this);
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
    const FileIo::ReadResult read = file.read(path);
    if (read.status == FileIo::ReadStatus::OpenFailed) {
        showFileError(FileError::openFailed);
        return;
    }
    fileForm = textArea->setFileBytes(read.data);
    if (read.status == FileIo::ReadStatus::ReadFailed)
        showFileError(FileError::readFailed);
}

// The text area holds the text itself, with each line's own line end, from the reading of
// the file to its saving; there is no copy of it to exchange.
void CDataFileDlg::exchange(DataExchange &) {}

bool CDataFileDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == textArea && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The text area keeps Enter even where it cannot be edited: it would otherwise press
        // OK and close the window under the reader.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && textArea->isReadOnly())
            return true;
    }
    return ExchangeDialog::eventFilter(watched, event);
}

void CDataFileDlg::onUserChange()
{
    saveButton->setEnabled(true);
    modified = true;
}

void CDataFileDlg::save()
{
    updateData(true);
    if (Ui::instance().message(
            this, QStringLiteral("Are you sure you want to overwrite the old file?"),
            Caption::confirmation, Ui::Icon::Question, Ui::Buttons::YesNo) == Ui::Button::Yes)
        writeFile();
}

void CDataFileDlg::accept()
{
    if (modified) {
        updateData(true);
        // A save that did not happen keeps the window open with its text, so that nothing
        // typed is lost; only the user's own No closes it unsaved.
        if (Ui::instance().message(
                this, QStringLiteral("The current file has been modified! Do you want to save it?"),
                Caption::confirmation, Ui::Icon::Question, Ui::Buttons::YesNo) == Ui::Button::Yes &&
            !writeFile())
            return;
    }
    QDialog::accept();
}

// The file is replaced only once the whole new text is written, so a failure leaves the old
// content whole; a missing file is never created.
bool CDataFileDlg::writeFile()
{
    const QByteArray bytes = TextStoreFile::toBytes(textArea->store(), fileForm);
    if (!file.save(this, bytes))
        return false;
    saveButton->setEnabled(false);
    modified = false;
    return true;
}

void CDataFileDlg::showFileError(const QString &message)
{
    // While the file is read the window is not shown yet; its owner shows the message then.
    showError(isVisible() ? this : parentWidget(), message);
}
