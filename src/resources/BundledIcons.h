#pragma once

#include <QIcon>
#include <QString>

// The toolbar and program icons drawn for Ondrel and bundled with it, by name:
// start-wizard, open-data-file, open-rule-file, show-data-file, show-rule-file,
// learning-parameters, training-report, training-rules, testing-report, start-learning,
// start-testing, stop-task, about, context-help, help-topics and ondrel (the program icon).

// Every bundled size of the named icon; a null icon for an unknown name.
QIcon bundledIcon(const QString &name);

// The freedesktop theme icon that fits the named command, or an empty string where no theme
// icon says the same as ours.
QString themeIconName(const QString &name);

// The theme's icon where the desktop theme has a fitting one, otherwise the bundled icon.
QIcon commandIcon(const QString &name);

// The program's own icon in all its sizes, for the windows' title bars.
QIcon programIcon();
