#include "platform/FileChooserDialog.h"

#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/Ui.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

namespace {

// Item data beside the shown text: the exact name, which the display form may not give back, and
// whether the entry is a folder.
enum ItemRole { NameRole = Qt::UserRole, IsFolderRole };

// The root already ends in a slash: "/" and "etc" give "/etc", while "/home" and "me" give
// "/home/me".
QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

FileChooserDialog::FileChooserDialog(QWidget *parent, const QString &startFolder,
                                     const QString &filter)
    : QDialog(parent)
{
    setWindowTitle(tr("Open"));
    const QStringList fields = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < fields.size() && !fields.at(i).isEmpty(); i += 2)
        fileTypes.append(
            {fields.at(i), fields.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)});
    if (fileTypes.isEmpty())
        fileTypes.append({tr("All files"), {QStringLiteral("*")}});

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("Look in:")), 0, 0);
    folderLabel = new QLabel;
    folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(folderLabel, 0, 1);
    auto *upButton = new QToolButton;
    upButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    upButton->setText(tr("Up"));
    upButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    upButton->setToolTip(tr("Parent folder"));
    layout->addWidget(upButton, 0, 2);
    list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list, 1, 0, 1, 3);
    // A typed name or path goes here, not to the list's search by first letters.
    nameEdit = new QLineEdit;
    auto *nameLabel = new QLabel(tr("File &name:"));
    nameLabel->setBuddy(nameEdit);
    layout->addWidget(nameLabel, 2, 0);
    layout->addWidget(nameEdit, 2, 1, 1, 2);
    layout->addWidget(new QLabel(tr("Files of type:")), 3, 0);
    types = new QComboBox;
    for (const FileType &type : std::as_const(fileTypes))
        types->addItem(type.name);
    layout->addWidget(types, 3, 1, 1, 2);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    openButton = buttons->button(QDialogButtonBox::Open);
    openButton->setDefault(true);
    layout->addWidget(buttons, 4, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    resize(560, 400);

    connect(upButton, &QToolButton::clicked, this, &FileChooserDialog::goUp);
    connect(new QShortcut(QKeySequence(Qt::Key_Backspace), this), &QShortcut::activated, this,
            &FileChooserDialog::goUp);
    // Return reaches the default button (Open), which opens the current item: activation
    // would open it a second time.
    connect(list, &QListWidget::itemDoubleClicked, this, &FileChooserDialog::openItem);
    connect(list, &QListWidget::currentItemChanged, this, &FileChooserDialog::showCurrentName);
    connect(nameEdit, &QLineEdit::textChanged, this, &FileChooserDialog::updateOpenButton);
    connect(types, &QComboBox::currentIndexChanged, this, [this] { showFolder(folder); });
    connect(buttons, &QDialogButtonBox::accepted, this, &FileChooserDialog::openCurrent);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    showFolder(FileSystem::isDirectory(startFolder) ? startFolder : FileSystem::currentDirectory());
    nameEdit->setFocus();
}

bool FileChooserDialog::isNeededFor(const QString &folder)
{
    return !FileName::isNamedAlikeByQt(folder) || FileSystem::holdsNamesQtSkips(folder);
}

void FileChooserDialog::showFolder(const QString &newFolder)
{
    // The cleaned path has no trailing slash except for the root, which goUp and joined rely on.
    folder = QDir::cleanPath(newFolder);
    folderLabel->setText(FileName::display(folder));
    list->clear();
    const QFileIconProvider icons;
    // Folders are not filtered by type, so the user can still enter one when no file in it
    // matches.
    for (const QString &name : FileSystem::folderNames(folder)) {
        auto *item = new QListWidgetItem(icons.icon(QFileIconProvider::Folder),
                                         FileName::display(name), list);
        item->setData(NameRole, name);
        item->setData(IsFolderRole, true);
    }
    for (const QString &name : FileSystem::fileNames(folder)) {
        if (!matchesType(name))
            continue;
        auto *item =
            new QListWidgetItem(icons.icon(QFileIconProvider::File), FileName::display(name), list);
        item->setData(NameRole, name);
        item->setData(IsFolderRole, false);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
    // Called here as well as from the list's signal, so that Open is also disabled for a folder
    // that shows nothing.
    updateOpenButton();
}

bool FileChooserDialog::matchesType(const QString &name) const
{
    // Patterns are matched against the shown name: a regular expression needs valid UTF-16.
    const QString shown = FileName::display(name);
    // A pattern must match the whole name: "*.dat" takes "WEATHER.DAT" but not "a.dat.bak". An
    // index without a type yields no patterns, and so no match.
    for (const QString &pattern : fileTypes.value(types->currentIndex()).patterns) {
        if (QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive).match(shown).hasMatch())
            return true;
    }
    return false;
}

void FileChooserDialog::goUp()
{
    // "/home/me" is cut at its last slash to "/home". For "/home" that slash is at 0, so at least
    // one character is kept, giving "/".
    if (folder != QLatin1String("/"))
        showFolder(folder.left(qMax(qsizetype(1), folder.lastIndexOf(QLatin1Char('/')))));
}

void FileChooserDialog::openItem(QListWidgetItem *item)
{
    if (!item)
        return;
    // The path is built as a separate string before showFolder clears the list, which deletes the
    // item.
    const QString name = joined(folder, item->data(NameRole).toString());
    if (item->data(IsFolderRole).toBool()) {
        showFolder(name);
        return;
    }
    chosen = name;
    accept();
}

// The field names the file: a listed name opens that entry by its exact bytes, anything else
// is a path from the folder shown (or from the root, or "~" for the home folder).
void FileChooserDialog::openCurrent()
{
    const QString typed = nameEdit->text();
    if (typed.isEmpty()) {
        openItem(list->currentItem());
        return;
    }
    const QList<QListWidgetItem *> listed = list->findItems(typed, Qt::MatchExactly);
    if (listed.size() == 1) {
        openItem(listed.first());
        return;
    }
    openTyped(typed);
}

void FileChooserDialog::openTyped(const QString &typed)
{
    QString path = typed.startsWith(QLatin1Char('/')) ? typed : joined(folder, typed);
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + typed.mid(1);
    if (FileSystem::isDirectory(path)) {
        nameEdit->clear();
        showFolder(path);
        return;
    }
    if (FileSystem::isFile(path)) {
        chosen = QDir::cleanPath(path);
        accept();
        return;
    }
    Ui::instance().message(this,
                           tr("%1\nThe file cannot be found. Check the name and try again.")
                               .arg(FileName::display(QDir::toNativeSeparators(path))),
                           windowTitle(), Ui::Icon::Exclamation);
    nameEdit->selectAll();
}

// The file chosen in the list stands in the field, selected so that typing replaces it.
void FileChooserDialog::showCurrentName()
{
    const QListWidgetItem *item = list->currentItem();
    if (item && !item->data(IsFolderRole).toBool()) {
        nameEdit->setText(item->text());
        nameEdit->selectAll();
    } else if (item) {
        nameEdit->clear();
    }
    updateOpenButton();
}

void FileChooserDialog::updateOpenButton()
{
    openButton->setEnabled(list->currentItem() != nullptr || !nameEdit->text().isEmpty());
}
