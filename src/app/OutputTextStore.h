#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The text of the output view, kept as lines cut into blocks of at most maxBlockLength
// characters, so that a window only ever lays out a few short blocks, however long a line
// grows. Positions count one character per line break. The text is held in pages that are
// never reallocated: appending costs only the new text, and the store holds little more
// than the text itself.
class OutputTextStore
{
public:
    static constexpr qsizetype maxBlockLength = 16384;

    struct Block
    {
        qint64 start = 0;      // position of the block's first character
        qint32 length = 0;     // characters, without the line break
        bool endsLine = false; // a line break follows; otherwise the line goes on
    };

    OutputTextStore();

    // LF, CR LF and a lone CR each end a line, also when CR and LF arrive in two appends.
    void append(QStringView text);
    void clear();

    qint64 size() const { return totalSize; }
    bool isEmpty() const { return totalSize == 0; }
    qsizetype blockCount() const { return blocks.size(); }
    qsizetype lineCount() const { return lines; }
    const Block &block(qsizetype index) const { return blocks.at(index); }
    QStringView blockText(qsizetype index) const;
    // The block that holds the position; a position between two blocks of one line belongs
    // to the later one, the end of the text to the last block.
    qsizetype blockAt(qint64 position) const;
    // The text from one position to another, each line break as one LF.
    QString text(qint64 from, qint64 to) const;
    QString plainText() const { return text(0, totalSize); }

private:
    static constexpr qsizetype pageCapacity = 64 * maxBlockLength;

    void appendRun(QStringView run);
    void endLine();
    void makeRoom(qsizetype characters);
    void splitFullBlock();
    // The page that holds the block starting at a position, and where it starts there.
    qsizetype pageOf(qint64 start) const;
    QStringView charactersFrom(qint64 start, qint64 length) const;

    // Each page holds the characters of consecutive blocks, each followed by its line break;
    // pageStarts holds the position of each page's first character.
    QList<QString> pages;
    QList<qint64> pageStarts;
    QList<Block> blocks;
    qint64 totalSize = 0;
    qsizetype lines = 1;
    bool afterCr = false; // the text ends with a CR: an LF that comes next belongs to it
};
