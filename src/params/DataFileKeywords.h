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
inline constexpr QByteArrayView startingNumberOfLiteralsKeyword =
    QByteArrayView(startingNumberOfLiteralsHead).chopped(1);
inline constexpr QByteArrayView startingClauseKeyword =
    QByteArrayView(startingClauseHead).chopped(1);
