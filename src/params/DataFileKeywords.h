#pragma once

#include <QByteArrayView>

// The keywords of the data file's statements, as the file spells them, each written once.

inline constexpr QByteArrayView objectKeyword("object(");
inline constexpr QByteArrayView conceptListKeyword("concept_list(");
inline constexpr QByteArrayView descriptorKeyword("descriptor(");
// What every starting assertion begins with.
inline constexpr QByteArrayView startingKeyword("starting_");

// The heads of the three starting assertion forms, and two of their keywords without the "(".
inline constexpr char startingNumberOfLiteralsHead[] = "starting_number_of_literals(";
inline constexpr char startingLiteralHead[] = "starting_literal(";
inline constexpr char startingClauseHead[] = "starting_clause(";
// Each head less its terminator and its "(". Not constexpr: sanitized builds check the heads'
// addresses at run time.
inline const QByteArrayView startingNumberOfLiteralsKeyword(startingNumberOfLiteralsHead,
                                                            sizeof(startingNumberOfLiteralsHead) -
                                                                2);
inline const QByteArrayView startingClauseKeyword(startingClauseHead,
                                                  sizeof(startingClauseHead) - 2);
