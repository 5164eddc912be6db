#include "experiment/FoldReports.h"

#include "toollink/EngineLink.h"

#include <cstdio>

namespace FoldReports {

namespace {

QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

// "Concept class(X)=.democrat (8 rules)" gives democrat.
QString conceptValue(const QByteArray &line)
{
    const qsizetype at = line.indexOf("=.");
    const qsizetype end = line.lastIndexOf(" (");
    return at < 0 || end < at ? QString() : QString::fromUtf8(line.mid(at + 2, end - at - 2));
}

void readOutcomes(const QList<QByteArray> &lines, Recognition &recognition)
{
    bool inFirstGroup = true;
    bool inObjects = false;
    bool objectsRead = false;
    for (const QByteArray &line : lines) {
        if (line.startsWith("Accuracy for "))
            inFirstGroup = false;
        if (!inFirstGroup)
            break;
        if (line.startsWith("Concept ")) {
            recognition.concepts << conceptValue(line);
            continue;
        }
        if (line.trimmed() == "object  given  predicted") {
            inObjects = !objectsRead;
            objectsRead = true;
            continue;
        }
        if (!inObjects)
            continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() != 3 || !line.startsWith("  ") || line.startsWith("  true positives")) {
            inObjects = false;
            continue;
        }
        if (words[1] != "?")
            recognition.outcomes.append({QString::fromUtf8(words[1]), QString::fromUtf8(words[2])});
    }
}

} // namespace

bool endsWithMarker(const QByteArray &report, const char *marker)
{
    return report.right(EngineLink::reportTailSize).contains(marker);
}

Recognition readRecognition(const QByteArray &report)
{
    Recognition recognition;
    const qsizetype at = report.indexOf("Accuracy for ");
    const qsizetype open = at < 0 ? -1 : report.indexOf("% (", at);
    // The report's bytes end at their first zero byte, as text does.
    const QByteArray text(open < 0 ? "" : report.constData() + open);
    recognition.found = open >= 0 && std::sscanf(text.constData(), "%% (%d of %d objects)",
                                                 &recognition.correct, &recognition.objects) == 2;
    if (!recognition.found)
        recognition = {};
    readOutcomes(linesOf(report), recognition);
    return recognition;
}

Rules countRules(const QByteArray &ruleFile)
{
    Rules counted;
    for (const QByteArray &line : ruleFile.split('\n')) {
        const qsizetype at = line.indexOf(":-");
        if (line.isEmpty() || line.startsWith('%') || at < 0)
            continue;
        ++counted.rules;
        const QByteArray body = line.mid(at + 2);
        if (body.contains("true.") && !body.contains("=."))
            continue;
        counted.literals += 1 + int(body.count(", "));
    }
    return counted;
}

} // namespace FoldReports
