#pragma once

#include "params/DataFileParts.h"
#include "params/LearningParameters.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The parameter statements of a KOVA data file, read and written as plain 8-bit text.
// Keywords are found wherever their characters stand, first occurrence first; values are cut
// between fixed delimiters and never trimmed. Nothing here fails: malformed text gives whatever
// those cuts yield.

// Moves every "bk(" line piece out of the file and cuts the rest before its first line that
// begins with "object(".
DataFileParts splitDataFile(const QByteArray &fileText);

LearningParameters readLearningParameters(const QByteArray &parameterPart);

// The concepts of the "concept_list(" statement, or nullopt when there is no such statement.
std::optional<QList<QByteArray>> readConcepts(const QByteArray &parameterPart);

// The text of every "descriptor(" line, from the keyword to the line end.
QList<QByteArray> readDescriptorLines(const QByteArray &parameterPart);

// A new parameter block made from the old part's concept list and descriptor lines and from
// `parameters`, then the bk statements, then the unchanged object part.
QByteArray composeDataFile(const QByteArray &parameterPart, const LearningParameters &parameters,
                           const QList<QByteArray> &bkStatements, const QByteArray &objectPart);
