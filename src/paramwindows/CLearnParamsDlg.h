#pragma once

#include "params/DataFileParts.h"
#include "platform/ExchangeDialog.h"
#include "platform/GuardedFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

class DataExchange;
class OutputTextView;
enum class StepDirection;
class QGridLayout;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

// The "Learning parameters window": the parameter statements of the current data file on five
// pages, with its object definitions below them. It reads the file each time it is shown and
// writes it only on "Save" or on OK after the user agrees. Shown modally, owned by the main
// window; how it was closed does not matter to the caller:
//
//     CLearnParamsDlg dlg(mainWindow);
//     Ui::instance().runModal(&dlg);
class CLearnParamsDlg : public ExchangeDialog
{
    Q_OBJECT

public:
    enum ControlId {
        ObjectViewer = 1013,
        PageTabs = 1014,
        MaxStarLabel = 1015,
        MaxStarDownButton = 1016,
        MaxStarUpButton = 1017,
        MaxStarEdit = 1018,
        ConsistentLabel = 1019,
        ConsistentDownButton = 1020,
        ConsistentUpButton = 1021,
        ConsistentEdit = 1022,
        MaxPsLabel = 1023,
        MaxPsDownButton = 1024,
        MaxPsUpButton = 1025,
        MaxPsEdit = 1026,
        RecursionCheck = 1028,
        ObjectsCheck = 1029,
        ExamplesCheck = 1030,
        ClauseSelectionCheck = 1031,
        GeneratedClausesCheck = 1032,
        ConsistentAndRangeRestrictedCheck = 1033,
        SelectAllButton = 1034,
        BestLefAvailableList = 1035,
        BestLefSelectedList = 1036,
        MoveRightButton = 1037,
        MoveLeftButton = 1038,
        ShowSelectionsButton = 1039,
        PsLefSelectedList = 1040,
        PsLefAvailableList = 1041,
        StartingAssertionList = 1042,
        RemoveButton = 1043,
        ConceptCombo = 1045,
        AddStartingPointButton = 1046,
        SaveButton = 1006,
        OkButton = 1,
        CancelButton = 2,
    };
    enum Page { GeneralPage, VerbosityPage, BestLefPage, PsLefPage, StartingLiteralsPage };

    explicit CLearnParamsDlg(QWidget *owner = nullptr);

    bool isModified() const { return modified; }

    // Asks whether to save when something has changed, then closes unless a save was wanted
    // and did not happen.
    void accept() override;

protected:
    // Reads the file and shows its values.
    void initDialog() override;
    void exchange(DataExchange &dx) override;

private:
    // The two criterion pages share their buttons and differ in lists and entries.
    struct CriterionPage
    {
        QWidget *page;
        QGridLayout *grid;
        int availableId;
        int selectedId;
        QList<QByteArray> *entries;
        const char *noneText;
        const char *caption;
    };
    struct NumberField
    {
        int editId;
        QString *value;
    };

    void buildControls();
    QWidget *buildGeneralPage();
    QWidget *buildVerbosityPage();
    QWidget *buildCriterionPage(int availableId, int selectedId, QGridLayout *&grid);
    QWidget *buildStartingLiteralsPage();
    void buildButtonRow(QGridLayout *layout);

    void readDataFile();
    void fillCriterionPage(const CriterionPage &page, const QList<QByteArray> &fileEntries);
    void fillConcepts();
    void exchangeRememberedSelection(DataExchange &dx, int listId, QString &remembered);
    void markModified();
    QList<QByteArray> startingAssertions() const;
    void showStartingAssertions(const QList<QByteArray> &assertions);
    QString shown(const QByteArray &bytes) const;
    QByteArray stored(const QString &text) const;

    void onPageChanged();
    void step(const NumberField &field, StepDirection direction);
    void selectAllVerbosity();
    const CriterionPage *currentCriterionPage() const;
    void moveToSelected();
    void moveToAvailable();
    void showCurrentSelections();
    void addStartingPoint();
    void removeStartingPoint();
    bool save();
    bool agreesToSaveNonText();

    QTabWidget *tabs = nullptr;
    QString maxstar;
    QString max_ps;
    bool recursion = true;
    QString consistent;
    // The statement's five flags, in its order.
    std::array<bool, 5> verbosity{};
    QString bestLefAvailableSelection;
    QString psLefAvailableSelection;
    QString psLefSelectedSelection;
    QString bestLefSelectedSelection;
    QList<QByteArray> psLefEntries;
    QList<QByteArray> bestLefEntries;
    // The file as it was read: a save writes these pieces again, around the current values.
    DataFileParts parts;
    // What was read of the file, so that a save asks before it replaces another program's
    // changes.
    GuardedFile dataFile;
    // False when the file could not be read whole: a save would then lose what was not read.
    bool readWhole = false;
    // The file's encoding, for every text shown and typed here and in the dialogs opened from
    // here: UTF-8 when the whole file is valid UTF-8, Latin-1 otherwise, so that typed text
    // matches the bytes of the file's objects.
    bool textAsUtf8 = true;
    bool fileIsText = true;         // else saving asks first
    bool nonTextSaveAgreed = false; // asked once a showing
    bool modified = false;

    // The two criterion pages, by the statement each edits.
    enum CriterionPageIndex : std::size_t { BestLefCriteria, PsLefCriteria, criterionPageCount };
    std::array<CriterionPage, criterionPageCount> criterionPages{};
    QWidget *criterionMoveButtons = nullptr;
    QPushButton *moveRightButton = nullptr;
    QPushButton *moveLeftButton = nullptr;
    QPushButton *showSelectionsButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *saveButton = nullptr;
    OutputTextView *viewer = nullptr;
};
