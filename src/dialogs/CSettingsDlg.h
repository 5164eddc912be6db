#pragma once

#include "platform/ExchangeDialog.h"
#include "session/BundledTools.h"

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The "Settings" window: where the two tools are and on which port each is reached, each
// testable by a real run. Saving stores the values in the session and the configuration file.
// Shown modally, without an owner, by start-up and by the main window's "Settings" command:
//
//     CSettingsDlg dlg(nullptr);
//     Ui::instance().runModal(&dlg);
//
// The values are taken from the session each time the dialog is shown. The tools that came with
// the program, where there are any, are offered: "Use bundled tools" fills in both, and "..."
// beside an empty path opens in their folder.
class CSettingsDlg : public ExchangeDialog
{
    Q_OBJECT

public:
    enum ControlId {
        KovaPathEdit = 1007,
        KovaBrowseButton = 1008,
        KovaPortEdit = 1009,
        KovaDefaultButton = 1010,
        KovaTestButton = 1011,
        PeltrixPathEdit = 1012,
        PeltrixBrowseButton = 1013,
        PeltrixPortEdit = 1014,
        PeltrixDefaultButton = 1015,
        PeltrixTestButton = 1016,
        UseBundledToolsButton = 1017,
        OkButton = 1,
        CancelButton = 2,
        SaveButton = 3,
    };

    static constexpr qint32 minPort = 0;
    static constexpr qint32 maxPort = 9999;

    explicit CSettingsDlg(QWidget *owner = nullptr,
                          const BundledTools &bundledTools = bundledToolsOfThisProgram());

    // The values count as tested: the last KOVA test passed, nothing has changed since the
    // dialog opened or last saved, or the user chose to save untested.
    bool isTested() const { return tested; }
    bool isModified() const { return modified; }
    bool peltrixTestHasPassed() const { return peltrixTestPassed; }

    // OK: saves when something has changed, and closes only when nothing is left unsaved.
    void accept() override;

protected:
    void exchange(DataExchange &dx) override;
    // Each showing starts from the session's values, as a freshly opened window does.
    void initDialog() override;

private:
    enum class Tool { Kova, Peltrix };
    enum class Trigger { SaveButton, Ok };
    struct ToolControls
    {
        const char *title;
        const char *pathLabel;
        int pathId;
        int browseId;
        int portId;
        int defaultId;
        int testId;
        Tool tool;
    };

    void buildControls();
    QGroupBox *buildToolGroup(const ToolControls &t, QList<QWidget *> &tabOrder,
                              QList<QLabel *> &labels);
    QHBoxLayout *buildButtonRow(QList<QWidget *> &tabOrder);
    QString browseFolder(Tool tool) const;
    void markModified();
    // A test runs on the values held, not on what the edits show: a save counts as tested
    // only for the values that were held when tested was last set.
    void markTested();
    bool heldValuesWereTested() const;

    void onEditChanged();
    void browse(Tool tool);
    void setDefaultPort(Tool tool);
    void useBundledTools();
    // A test's run alone, which keeps the flags and the version text; the buttons' tests add
    // the message that says how it went.
    bool runKovaTest();
    bool runPeltrixTest();
    void testKova();
    void testPeltrix();
    void reportTest(Tool tool, bool passed);
    void onSave();
    void decideSave(Trigger trigger);

    qint32 kovaPort = 0;
    QString kovaPath;
    qint32 peltrixPort = 0;
    QString peltrixPath;
    bool tested = true;
    QString testedKovaPath;
    qint32 testedKovaPort = 0;
    QString testedPeltrixPath;
    qint32 testedPeltrixPort = 0;
    // A save before any PELTRIX test in this showing stores the PELTRIX values typed.
    bool peltrixTestPassed = true;
    bool modified = false;

    BundledTools bundled;
    QPushButton *saveButton = nullptr;
};
