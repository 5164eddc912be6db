#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What one fold's files say: KOVA's recognition report (.rec) and rule file (.rul). Plain
// functions on the files' bytes, counting as the tools benchmark (bench/tools) counts, so that
// the window's figures and the benchmark's agree.
namespace FoldReports {

// A report has succeeded when its last bytes (as many as the main window's check reads) hold
// its end marker (EngineLink::learningEndMarker or recognitionEndMarker).
bool endsWithMarker(const QByteArray &report, const char *marker);

struct Recognition
{
    bool found = false; // the report holds an accuracy line
    int correct = 0;
    int objects = 0;
    // The concept values of the first concept descriptor, in the report's order.
    QStringList concepts;
    // Each object's given and predicted value for that descriptor; unknown given values left
    // out, as the accuracy leaves them out.
    QList<QPair<QString, QString>> outcomes;
};

// Correct and total objects come from the first "Accuracy for d(X): ... % (C of T objects)"
// line, the outcomes from the object lines of that descriptor's first concept.
Recognition readRecognition(const QByteArray &report);

struct Rules
{
    int rules = 0;
    int literals = 0;
};

// A rule is a line holding ":-" that is not a comment; its literals are its conditions, none
// for the body "true.".
Rules countRules(const QByteArray &ruleFile);

} // namespace FoldReports
