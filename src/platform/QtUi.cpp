#include "platform/QtUi.h"

#include "platform/FileChooserDialog.h"
#include "platform/FileSystem.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

QMessageBox::Icon toQt(Ui::Icon icon)
{
    switch (icon) {
    case Ui::Icon::Information:
        return QMessageBox::Information;
    case Ui::Icon::Exclamation:
        return QMessageBox::Warning;
    case Ui::Icon::Error:
        return QMessageBox::Critical;
    case Ui::Icon::Question:
        return QMessageBox::Question;
    case Ui::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(Ui::Buttons buttons)
{
    switch (buttons) {
    case Ui::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Ui::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Ui::Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

Ui::Button fromQt(int button)
{
    switch (button) {
    case QMessageBox::Yes:
        return Ui::Button::Yes;
    case QMessageBox::No:
        return Ui::Button::No;
    case QMessageBox::Cancel:
        return Ui::Button::Cancel;
    default:
        return Ui::Button::Ok;
    }
}

// Qt sizes a box to its text and leaves only 50 pixels beside the caption, fewer than a
// title bar with an icon and three buttons takes: a short text, such as a port number, cut
// the caption to "...". The spacer keeps the box wide enough for the whole caption.
void keepCaptionVisible(QMessageBox &box, const QString &caption)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (grid == nullptr)
        return;
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    const int width = metrics.horizontalAdvance(caption) + QtUi::titleBarAllowance;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// A box sizes itself to its text as it is shown, after Qt has centred it: placed once it has
// its size, it stands over its owner and wholly on the screen.
class PlacedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        placeOverOwner(this);
    }
};

} // namespace

Ui::Button QtUi::message(QObject *owner, const QString &text, const QString &caption, Icon icon,
                         Buttons buttons)
{
    PlacedMessageBox box(toQt(icon), caption, text, toQt(buttons), qobject_cast<QWidget *>(owner));
    if (buttons == Buttons::YesNoCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons == Buttons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    keepCaptionVisible(box, caption);
    return fromQt(box.exec());
}

QString QtUi::openFile(QObject *owner, const QString &filter)
{
    return openFileIn(owner, filter, QString());
}

QString QtUi::openFileIn(QObject *owner, const QString &filter, const QString &startFolder)
{
    // Qt's dialog leaves out names that are not UTF-8 and cannot enter a folder so named:
    // where the user would meet one, the folder is listed by its bytes instead.
    const QString folder = startFolder.isEmpty() ? FileSystem::currentDirectory() : startFolder;
    QWidget *parent = qobject_cast<QWidget *>(owner);
    if (!folder.isEmpty() && FileChooserDialog::isNeededFor(folder)) {
        FileChooserDialog chooser(parent, folder, filter);
        return chooser.exec() == QDialog::Accepted ? chooser.chosenFile() : QString();
    }
    return QFileDialog::getOpenFileName(parent, QString(), startFolder, toQtFileFilter(filter));
}

QStringList QtUi::openFiles(QObject *owner, const QString &filter, const QString &startFolder)
{
    // The byte-wise chooser takes one file; Qt's dialog takes several.
    const QString folder = startFolder.isEmpty() ? FileSystem::currentDirectory() : startFolder;
    if (!folder.isEmpty() && FileChooserDialog::isNeededFor(folder))
        return Ui::openFiles(owner, filter, startFolder);
    return QFileDialog::getOpenFileNames(qobject_cast<QWidget *>(owner), QString(), startFolder,
                                         toQtFileFilter(filter));
}

QString QtUi::chooseFolder(QObject *owner, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(qobject_cast<QWidget *>(owner), QString(),
                                             startFolder);
}

QString QtUi::saveFile(QObject *owner, const QString &filter, const QString &suggestedPath)
{
    return QFileDialog::getSaveFileName(qobject_cast<QWidget *>(owner), QString(), suggestedPath,
                                        toQtFileFilter(filter));
}

int QtUi::runModal(QDialog *dialog)
{
    return dialog->exec();
}
