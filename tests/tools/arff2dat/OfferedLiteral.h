#pragma once

#include <QByteArray>

// The literal the starting assertion dialog offers for a descriptor line: cut at the last
// comma, once more when a ")" ends what is left, again, and at the first "=.".
inline QByteArray offeredLiteral(QByteArray line)
{
    line = line.mid(line.indexOf("descriptor(") + 11);
    const auto cutAtLastComma = [&line] {
        const qsizetype comma = line.lastIndexOf(',');
        if (comma >= 0)
            line.truncate(comma);
    };
    cutAtLastComma();
    if (line.endsWith(')'))
        cutAtLastComma();
    cutAtLastComma();
    const qsizetype value = line.indexOf("=.");
    if (value >= 0)
        line.truncate(value);
    return line;
}
