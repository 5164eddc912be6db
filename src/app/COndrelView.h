#pragma once

#include <QPlainTextEdit>

// The main window's output view: tool text appears here. The user can scroll, select and
// copy it; typing, cut, paste and undo change nothing. Long lines wrap at the view's width.
// The view registers itself with the task monitor for its lifetime.
class COndrelView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit COndrelView(QWidget *parent = nullptr);
    ~COndrelView() override;
};
