#include "experiment/ObjectShuffle.h"

namespace ObjectShuffle {

namespace {

constexpr char objectHead[] = "object(";

class SplitMix64
{
public:
    explicit SplitMix64(quint64 seed)
        : state(seed)
    {}

    quint64 next()
    {
        quint64 z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // Uniform in 0..bound-1: draws from the top of the range that a whole number of bounds
    // does not fill are thrown away.
    quint64 below(quint64 bound)
    {
        const quint64 limit = ~quint64(0) - (~quint64(0) % bound + 1) % bound;
        quint64 draw = next();
        while (draw > limit)
            draw = next();
        return draw % bound;
    }

private:
    quint64 state;
};

} // namespace

qsizetype objectsStart(const QByteArray &fileText)
{
    if (fileText.startsWith(objectHead))
        return 0;
    const qsizetype at = fileText.indexOf(QByteArray("\n") + objectHead);
    return at < 0 ? fileText.size() : at + 1;
}

QList<QByteArray> objectTexts(const QByteArray &fileText)
{
    QList<QByteArray> objects;
    const QByteArray boundary = QByteArray("\n") + objectHead;
    qsizetype begin = objectsStart(fileText);
    while (begin < fileText.size()) {
        const qsizetype next = fileText.indexOf(boundary, begin);
        const qsizetype end = next < 0 ? fileText.size() : next + 1;
        objects << fileText.mid(begin, end - begin);
        begin = end;
    }
    return objects;
}

qsizetype objectCount(const QByteArray &fileText)
{
    const QByteArray boundary = QByteArray("\n") + objectHead;
    qsizetype begin = objectsStart(fileText);
    if (begin == fileText.size())
        return 0;
    qsizetype count = 1;
    while ((begin = fileText.indexOf(boundary, begin)) >= 0) {
        ++count;
        ++begin;
    }
    return count;
}

QList<qsizetype> permutation(qsizetype count, quint32 seed, int repetition)
{
    QList<qsizetype> order(count);
    for (qsizetype i = 0; i < count; ++i)
        order[i] = i;
    SplitMix64 random((quint64(seed) << 32) | quint32(repetition));
    for (qsizetype i = count; i > 1; --i)
        std::swap(order[i - 1], order[qsizetype(random.below(quint64(i)))]);
    return order;
}

QByteArray shuffled(const QByteArray &fileText, quint32 seed, int repetition)
{
    QList<QByteArray> objects = objectTexts(fileText);
    if (objects.size() > 1 && !objects.last().endsWith('\n'))
        objects.last() += objects.first().endsWith("\r\n") ? "\r\n" : "\n";
    QByteArray text = fileText.left(objectsStart(fileText));
    text.reserve(fileText.size() + 2);
    for (qsizetype index : permutation(objects.size(), seed, repetition))
        text += objects[index];
    return text;
}

} // namespace ObjectShuffle
