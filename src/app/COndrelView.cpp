#include "COndrelView.h"

COndrelView::COndrelView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
}
