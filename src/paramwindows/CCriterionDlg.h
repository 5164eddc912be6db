#pragma once

#include "platform/ExchangeDialog.h"

#include <QByteArray>
#include <QString>

// "BestLef / PsLef parameter definition": completes one criterion with its goal and its
// tolerance before it joins a best_lef or ps_lef list. The typed tolerance is stored in the
// encoding of the text it joins: UTF-8, or Latin-1 for a file that is not UTF-8. Run through
// Ui::instance().runModal:
//
//     CCriterionDlg dlg("poscov", true, this);
//     Ui::instance().runModal(&dlg);
//     if (!dlg.entry().isEmpty())
//         entries.append(dlg.entry());
class CCriterionDlg : public ExchangeDialog
{
    Q_OBJECT

public:
    enum ControlId {
        NameEdit = 1047,
        GoalCombo = 1048,
        ToleranceEdit = 1049,
        IncreaseButton = 1050,
        DecreaseButton = 1051,
        OkButton = 1,
        CancelButton = 2,
    };
    // The goal list's items, in order.
    enum Goal { NoGoal = -1, Minimize = 0, Maximize = 1 };

    explicit CCriterionDlg(const QByteArray &criterionName, bool textAsUtf8 = true,
                           QWidget *owner = nullptr);

    // The entry "name,min,tolerance" or "name,max,tolerance", the tolerance as the field holds
    // it; empty until OK succeeds, and empty after Cancel.
    QByteArray entry() const { return criterionEntryText; }

    // Builds the entry and closes when a goal is chosen and the tolerance lies within 0 to 1;
    // otherwise says what is missing and stays open.
    void accept() override;
    void reject() override;

protected:
    void initDialog() override;
    void exchange(DataExchange &dx) override;

private:
    void buildControls();
    void decrease();
    void increase();
    QByteArray toleranceBytes() const;

    QByteArray criterionEntryText;
    QByteArray nameBytes;
    QString criterionName;
    QString tolerance;
    int goal = NoGoal;
    // The encoding of the text the entry joins, for the name shown and the tolerance typed.
    bool asUtf8 = true;
};
