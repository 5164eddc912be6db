#pragma once

// What a text store must hold after a series of appends and replacements, kept the plain way:
// one string in which each line break is one character that says its kind, so that positions
// are indices. A CR at the end of one piece and an LF at the start of the next stay two line
// breaks when the second piece is put in by a replacement, and become one CR LF when it is
// appended, as the store has it.

#include "textview/OutputTextStore.h"

#include <QString>

class ReferenceText
{
public:
    void append(QStringView piece)
    {
        if (text.endsWith(cr) && piece.startsWith(u'\n')) {
            text.back() = crLf;
            piece = piece.sliced(1);
        }
        text += marked(piece);
    }

    void replace(qint64 from, qint64 to, QStringView piece)
    {
        text.replace(from, to - from, marked(piece));
    }

    qint64 size() const { return text.size(); }

    // The text as the store gives it: with its own line ends, or each as one LF.
    QString rawText() const
    {
        QString raw;
        for (QChar c : text)
            raw += c == lf     ? QStringLiteral("\n")
                   : c == crLf ? QStringLiteral("\r\n")
                   : c == cr   ? QStringLiteral("\r")
                               : QString(c);
        return raw;
    }
    QString plainText() const
    {
        QString plain = text;
        for (QChar &c : plain) {
            if (c == lf || c == crLf || c == cr)
                c = u'\n';
        }
        return plain;
    }

private:
    static constexpr QChar lf{0xe000};
    static constexpr QChar crLf{0xe001};
    static constexpr QChar cr{0xe002};

    static QString marked(QStringView piece)
    {
        QString result;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            if (piece[i] == u'\n') {
                result += lf;
            } else if (piece[i] == u'\r') {
                const bool pair = i + 1 < piece.size() && piece[i + 1] == u'\n';
                result += pair ? crLf : cr;
                i += pair ? 1 : 0;
            } else {
                result += piece[i];
            }
        }
        return result;
    }

    QString text;
};
