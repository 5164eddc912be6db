#pragma once

#include <QPlainTextEdit>

// The main window's read-only output view.
class COndrelView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit COndrelView(QWidget *parent = nullptr);
};
