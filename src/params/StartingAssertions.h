#pragma once

#include <QByteArray>
#include <QList>

// The heads of the three starting assertion forms. A literal is a descriptor literal with its
// arguments replaced by their modes, an operator ("=." or " in ") and a value.
inline constexpr char startingNumberOfLiteralsHead[] = "starting_number_of_literals(";
inline constexpr char startingLiteralHead[] = "starting_literal(";
inline constexpr char startingClauseHead[] = "starting_clause(";

// starting_number_of_literals(<concept>,<number>).
QByteArray startingNumberOfLiteralsAssertion(const QByteArray &conceptText,
                                             const QByteArray &number);
// starting_literal(<concept>,[<literal>,<literal>...]).
QByteArray startingLiteralAssertion(const QByteArray &conceptText,
                                    const QList<QByteArray> &literals);
// starting_clause(<concept>,[<literal>,<literal>...]).
QByteArray startingClauseAssertion(const QByteArray &conceptText,
                                   const QList<QByteArray> &literals);
