#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// What's This texts and help pages for the program's commands, by command id.

// The command's What's This text (rich text: its name and keys, what it does, when it is
// available), or an empty string for an id without one.
QString whatsThisText(int commandId);

// The first page of the program's help.
QUrl helpContentsPage();

// The help page, with its anchor, that describes the command; the first page for an id
// without one.
QUrl helpPage(int commandId);

// Every command id that has a What's This text, in menu order.
QList<int> commandsWithHelp();
