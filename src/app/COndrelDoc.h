#pragma once

#include <QString>

class COndrelView;

// The output document: its content is the view's text.
class COndrelDoc
{
public:
    explicit COndrelDoc(COndrelView *view);

    void newDocument();
    bool openDocument(const QString &path);

private:
    COndrelView *view;
};
