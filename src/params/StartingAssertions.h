#pragma once

#include "params/DataFileKeywords.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The three starting assertion forms, with the heads of DataFileKeywords.h. A literal is a
// descriptor literal with its arguments replaced by their modes, an operator ("=." or " in ")
// and a value.

// starting_number_of_literals(<concept>,<number>).
QByteArray startingNumberOfLiteralsAssertion(const QByteArray &conceptText,
                                             const QByteArray &number);
// starting_literal(<concept>,[<literal>,<literal>...]).
QByteArray startingLiteralAssertion(const QByteArray &conceptText,
                                    const QList<QByteArray> &literals);
// starting_clause(<concept>,[<literal>,<literal>...]).
QByteArray startingClauseAssertion(const QByteArray &conceptText,
                                   const QList<QByteArray> &literals);

// Which of the three forms a starting assertion takes.
enum class StartingForm { NumberOfLiterals, Literal, Clause };

// The literal offered for a descriptor line: the text after "descriptor(", cut at its last
// comma, once more when what is left ends with ")" (a trailing field may hold a comma between
// parentheses), again at its last comma, and at its first "=.". Each cut is made only where
// its comma or "=." is there. Empty for a line without "descriptor(".
QByteArray descriptorLiteral(const QByteArray &descriptorLine);

// A literal taken apart for asking the mode of each argument.
struct LiteralArguments
{
    // The literal up to and including its first "("; empty when it has none.
    QByteArray head;
    // How many arguments the literal counts: its commas plus one, or 0 without "(".
    qsizetype count = 0;
    // The argument texts to ask about, in order: between "(" and the first comma, between
    // successive commas, and from the last one up to the first ")" after it.
    QList<QByteArray> arguments;
    // Whether a ")" ends the last argument. Without one the last argument is not asked and
    // nothing closes the moded literal.
    bool closed = false;

    bool operator==(const LiteralArguments &other) const = default;
};

LiteralArguments splitLiteralArguments(const QByteArray &literal);

// The head followed by the modes, one for each asked argument, separated by "," and closed by
// ")" when the literal was closed. Empty for a literal without "(".
QByteArray modedLiteral(const LiteralArguments &split, const QList<QByteArray> &modes);

// One literal of a starting literal or clause: the moded literal, the operator ("=." or " in ")
// and the value, exactly as given.
QByteArray assertionItem(const QByteArray &modedLiteral, const QByteArray &assertionOperator,
                         const QByteArray &value);

// A starting literal or clause with one more item: the closing "])." of the statement is
// replaced by ",", the item and a new "]).".
QByteArray withItemAppended(const QByteArray &statement, const QByteArray &item);

// The statement under the list head of `form`: a starting_clause becomes a starting_literal
// or the other way round, everything before its first "(" replaced. Any other statement is
// returned as it is.
QByteArray withListHead(const QByteArray &statement, StartingForm form);

// The parts of a starting_number_of_literals statement.
struct NumberOfLiterals
{
    QByteArray conceptPart;
    QByteArray number;

    bool operator==(const NumberOfLiterals &other) const = default;
};

// The parts of a statement whose concept has a value, as the dialogs build it: the concept
// part runs from the 29th character, just after the statement's head, up to the
// first comma after the concept's first "=."; the number runs from that comma up to the next
// ")". nullopt for a text without "starting_number_of_literals" or without "=.". A missing
// comma leaves the concept part running to the end and the number empty, and a missing ")"
// leaves the number running to the end.
std::optional<NumberOfLiterals> numberOfLiteralsOfValuedConcept(const QByteArray &statement);
