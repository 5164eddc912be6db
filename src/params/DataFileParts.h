#pragma once

#include <QByteArray>
#include <QList>

// A data file's text taken apart: the bk statements moved out of it, the text before the first
// line that begins with "object(" (its last line end included), and the text from there on.
struct DataFileParts
{
    QList<QByteArray> bkStatements;
    QByteArray parameterPart;
    QByteArray objectPart;

    bool operator==(const DataFileParts &other) const = default;
};
