#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <utility>

// The text of a text view, kept as lines cut into blocks of at most maxBlockLength characters,
// so that a window only ever lays out a few short blocks, however long a line grows. Positions
// count one character per line break; each line remembers the line end it came with, so that
// the text can be given back as it was. The characters live in pages that are never
// reallocated, and the blocks in chunks of about a thousand, so that appending costs only the
// new text and an edit costs a chunk, whatever the size of the text.
class OutputTextStore
{
public:
    static constexpr qsizetype maxBlockLength = 16384;

    enum class LineEnd : quint8 { None, Lf, CrLf, Cr };

    struct Block
    {
        qint64 start = 0;      // position of the block's first character
        qint32 length = 0;     // characters, without the line break
        bool endsLine = false; // a line break follows; otherwise the line goes on
        LineEnd lineEnd = LineEnd::None;
    };

    OutputTextStore();

    // LF, CR LF and a lone CR each end a line, also when CR and LF arrive in two appends.
    void append(QStringView text);
    void clear();
    // Puts text in place of the characters from one position to another. Its LF, CR LF and
    // lone CR each end a line and are kept as they are.
    void replace(qint64 from, qint64 to, QStringView text);

    qint64 size() const { return totalSize; }
    bool isEmpty() const { return totalSize == 0; }
    qsizetype blockCount() const { return blocks; }
    qsizetype lineCount() const { return lines; }
    Block block(qsizetype index) const;
    QStringView blockText(qsizetype index) const;
    // The block that holds the position; a position between two blocks of one line belongs
    // to the later one, the end of the text to the last block.
    qsizetype blockAt(qint64 position) const;
    // The text from one position to another, each line break as one LF.
    QString text(qint64 from, qint64 to) const;
    QString plainText() const { return text(0, totalSize); }
    // The same with each line break as it came.
    QString rawText(qint64 from, qint64 to) const;
    // The longest block since the text was last emptied.
    qsizetype longestBlock() const { return longest; }
    // The line end most lines have: CR LF on a tie with LF, LF on a tie with CR, CR LF when
    // there is no line break at all.
    LineEnd commonLineEnd() const;
    static QStringView lineEndText(LineEnd lineEnd);

private:
    static constexpr qsizetype pageCapacity = 64 * maxBlockLength;
    static constexpr qsizetype chunkBlocks = 1024;

    struct Stored
    {
        qint64 source = 0;  // where its characters are kept: page * pageCapacity + offset
        qint32 offset = 0;  // position within its chunk
        quint16 length = 0; // characters, without the line break
        bool endsLine = false;
        LineEnd lineEnd = LineEnd::None;
    };
    struct Chunk
    {
        qint64 start = 0;         // position of its first block
        qint64 size = 0;          // characters, line breaks included
        qsizetype firstBlock = 0; // index of its first block
        QList<Stored> blocks;
    };
    // Gathers the blocks that a piece of text makes, its characters stored as they come.
    class Builder;

    std::pair<qsizetype, qsizetype> locate(qsizetype index) const;
    const Stored &stored(qsizetype index) const;
    Stored &lastBlock() { return chunks.back().blocks.back(); }
    QStringView characters(const Stored &block) const;
    qint64 storageEnd() const;
    // Adds characters to a block whose characters are last in the pages, moving them to the
    // end first where they are not; the block stays within maxBlockLength.
    void putCharacters(Stored &block, QStringView run);
    void startPage();
    void pushBlock(const Stored &block);
    void appendRun(QStringView run);
    void endLine(LineEnd lineEnd);
    void splitFullBlock();
    void spliceBlocks(qsizetype first, qsizetype last, const QList<Stored> &fresh);
    void renumberFrom(qsizetype chunk);
    void compactIfWasteful();

    QList<QString> pages;
    QList<Chunk> chunks;
    qint64 totalSize = 0;
    qsizetype blocks = 1;
    qsizetype lines = 1;
    qsizetype longest = 0;
    qint64 liveCharacters = 0;       // characters held by blocks; the rest of the pages is waste
    bool afterCr = false;            // the text ends with a CR: an LF that comes next belongs to it
    mutable qsizetype lastChunk = 0; // where the last look-up ended, for walks through blocks
};
