#pragma once

#include <QWidget>

class QTextBrowser;

// The program's own help window: the help pages compiled into the program.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget *parent = nullptr);

    void showHome();
    QTextBrowser *browser() const { return pages; }

private:
    QTextBrowser *pages;
};
