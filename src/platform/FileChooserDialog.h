#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// Chooses a file to open where Qt's file dialog cannot: Qt leaves out every name that is not
// UTF-8, and cannot enter a folder so named. This one lists a folder by the system's bytes
// (FileSystem), shows each name in display form and gives back the exact name chosen.
class FileChooserDialog : public QDialog
{
    Q_OBJECT

public:
    // filter as Ui takes it: "Name|*.a;*.b|Other|*.c||".
    FileChooserDialog(QWidget *parent, const QString &folder, const QString &filter);

    // Whether Qt's dialog would fail the user in the folder: its name, or one of its entries'
    // names, is not UTF-8.
    static bool isNeededFor(const QString &folder);

    QString chosenFile() const { return chosen; }

private:
    struct FileType
    {
        QString name;
        QStringList patterns;
    };

    void showFolder(const QString &newFolder);
    void goUp();
    void openItem(QListWidgetItem *item);
    void openCurrent();
    void openTyped(const QString &typed);
    void showCurrentName();
    void updateOpenButton();
    bool matchesType(const QString &name) const;

    QLabel *folderLabel = nullptr;
    QListWidget *list = nullptr;
    QComboBox *types = nullptr;
    QLineEdit *nameEdit = nullptr;
    QPushButton *openButton = nullptr;
    QList<FileType> fileTypes;
    QString folder;
    QString chosen;
};
