#pragma once

#include "params/DataFileParts.h"

// splitDataFile done the slow, literal way: take out the first "bk(" line piece, then search
// again from the start of the shortened text. The real one works in a single pass; tests and
// the fuzzer compare the two.
inline DataFileParts referenceSplitDataFile(QByteArray text)
{
    DataFileParts parts;
    for (qsizetype at = text.indexOf("bk("); at >= 0; at = text.indexOf("bk(")) {
        const qsizetype lf = text.indexOf('\n', at);
        const qsizetype removeEnd = lf < 0 ? text.size() : lf + 1;
        qsizetype textEnd = lf < 0 ? text.size() : lf;
        if (lf > at && text[lf - 1] == '\r')
            --textEnd;
        parts.bkStatements.append(text.mid(at, textEnd - at));
        text.remove(at, removeEnd - at);
    }
    const qsizetype lf = text.startsWith("object(") ? -1 : text.indexOf("\nobject(");
    parts.parameterPart = lf < 0 ? QByteArray() : text.left(lf + 1);
    parts.objectPart = lf < 0 ? text : text.mid(lf + 1);
    return parts;
}
