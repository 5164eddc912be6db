#pragma once

#include <QString>

class COndrelView;

// The output document: its content is the view's text, and it keeps nothing of its own.
class COndrelDoc
{
public:
    explicit COndrelDoc(COndrelView *view);

    // Empties the view.
    void newDocument();
    // Shows the file's text in the view; false, with the view unchanged, when the file
    // cannot be read whole.
    bool openDocument(const QString &path);

private:
    COndrelView *view;
};
