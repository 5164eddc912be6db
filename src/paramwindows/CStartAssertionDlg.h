#pragma once

#include "platform/ExchangeDialog.h"

#include <QByteArray>
#include <QList>
#include <QString>

enum class StartingForm;

// "Starting assertion add window": builds one starting assertion for one concept, a starting
// number of literals, a starting literal or a starting clause, from the literals that the
// data file's descriptors declare. Each argument of an added literal is asked about in a
// CArgModeDlg. Run through Ui::instance().runModal:
//
//     CStartAssertionDlg dlg(conceptText, parts.parameterPart, currentNumber, this);
//     Ui::instance().runModal(&dlg);
//     if (!dlg.statement().isEmpty())
//         assertions.append(dlg.statement());
class CStartAssertionDlg : public ExchangeDialog
{
    Q_OBJECT

public:
    enum ControlId {
        ConceptEdit = 1051,
        NumberChoice = 1052,
        LiteralChoice = 1053,
        NumberEdit = 1054,
        IncreaseButton = 1055,
        DecreaseButton = 1056,
        ClauseChoice = 1057,
        StatementEdit = 1058,
        LiteralCombo = 1059,
        AddButton = 1060,
        ValueEdit = 1061,
        OperatorCombo = 1062,
        CurrentNumberEdit = 1063,
        OkButton = 1,
        CancelButton = 2,
    };
    // The choices, in the order of their radio buttons; NoChoice when none is checked.
    enum Choice { NoChoice = -1, NumberOfLiterals = 0, StartingLiteral = 1, StartingClause = 2 };

    // conceptText: the concept as the concept list gives it; parameterPart: the data file's
    // text before its objects, where the descriptors are declared; currentNumber: the
    // concept's current starting number of literals, empty when it has none.
    // The texts are shown and typed text is stored in the encoding of the parameter part.
    CStartAssertionDlg(const QByteArray &conceptText, const QByteArray &parameterPart,
                       const QByteArray &currentNumber, QWidget *owner = nullptr);
    // The same in the encoding given: UTF-8, or Latin-1 when textAsUtf8 is false.
    CStartAssertionDlg(const QByteArray &conceptText, const QByteArray &parameterPart,
                       const QByteArray &currentNumber, bool textAsUtf8, QWidget *owner = nullptr);

    // The statement built, such as starting_clause(class(X)=.pos,[color(old)=.red]).; empty
    // after Cancel, and when nothing was built.
    QByteArray statement() const;

    // Makes the number-of-literals statement, or checks a starting clause's length against
    // the current number, and closes; otherwise says what is wrong and stays open.
    void accept() override;
    void reject() override;

protected:
    void initDialog() override;
    void exchange(DataExchange &dx) override;

private:
    void buildControls();
    void fillLiterals();
    void enableNumberControls(bool numberChosen);
    void chooseNumberOfLiterals();
    void chooseList(StartingForm form);
    void decreaseNumber();
    void increaseNumber();
    void addLiteral();
    QByteArray askArgumentModes(const QByteArray &literal);
    QByteArray encoded(const QString &text) const;
    QString decoded(const QByteArray &bytes) const;

    // Given by the caller.
    QByteArray parameterPartText;
    QByteArray conceptBytes;
    // What the controls show.
    QString conceptField;
    QString numberOfLiterals;
    QString statementText;
    QString value;
    QString currentNumberField;
    int literalCount = 0;
    int choice = NoChoice;
    int literalIndex = -1;
    int operatorIndex = 0;
    // The offered literals, in the order of the sorted list.
    QList<QByteArray> literals;
    // Whether the file's text is UTF-8; typed text is encoded the same way.
    bool asUtf8 = true;
};
