#pragma once

#include <QByteArray>
#include <QList>

// The objects of a data file in another order, reproducible from a seed and a repetition, so
// that PELTRIX, which deals a file's objects out in file order, makes other folds for every
// repetition and the same folds again on a rerun. Each object keeps its text byte for byte.
namespace ObjectShuffle {

// Where the objects begin: at the first line that begins with "object(" (0 when the file
// does), or the text's size when there is none.
qsizetype objectsStart(const QByteArray &fileText);
// The object texts in file order: each from its "object(" line up to the next one, with
// whatever lines follow it and its line end.
QList<QByteArray> objectTexts(const QByteArray &fileText);
qsizetype objectCount(const QByteArray &fileText);

// A permutation of 0..count-1: the same for the same seed, repetition and count on every
// machine (splitmix64 and Fisher-Yates with unbiased draws, fixed here rather than left to a
// standard library).
QList<qsizetype> permutation(qsizetype count, quint32 seed, int repetition);

// The file with its objects in the permutation's order, the text before them unchanged. A
// last object without a line end is given the file's own (CR LF or LF) so that it stays a
// line of its own wherever it moves.
QByteArray shuffled(const QByteArray &fileText, quint32 seed, int repetition);

} // namespace ObjectShuffle
