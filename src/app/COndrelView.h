#pragma once

#include "textview/OutputTextView.h"
#include "toollink/TaskDisplay.h"

class OutputFeed;

// The main window's output view: tool text appears here. The user can scroll, select and
// copy it; typing, cut, paste and undo change nothing. Long lines wrap at the view's width,
// and the cost of showing text does not grow with the length of its lines. The view attaches
// itself to the task monitor for its lifetime.
class COndrelView : public OutputTextView, public TaskOutput
{
    Q_OBJECT

public:
    explicit COndrelView(QWidget *parent = nullptr);
    ~COndrelView() override;

    void appendOutput(const QByteArray &bytes) override;
    void finishOutput() override;
    void clearOutput() override;
    // Replaces the whole text, forgetting any tool text not shown yet.
    void showText(const QString &text);
    // The same with an open file's text, read straight into the view; on a failure (a read
    // error, too little memory) the view keeps what it showed.
    TextStoreFile::LoadStatus showFile(QIODevice &file);

private:
    OutputFeed *feed;
};
