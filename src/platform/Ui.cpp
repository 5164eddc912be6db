#include "platform/Ui.h"

#include <QStringList>
#include <QtGlobal>

namespace {
Ui *installedUi = nullptr;
}

Ui::~Ui() = default;

QString Ui::openFileIn(QObject *owner, const QString &filter, const QString &)
{
    return openFile(owner, filter);
}

QStringList Ui::openFiles(QObject *owner, const QString &filter, const QString &startFolder)
{
    const QString path = openFileIn(owner, filter, startFolder);
    return path.isEmpty() ? QStringList() : QStringList(path);
}

QString Ui::chooseFolder(QObject *, const QString &)
{
    return QString();
}

Ui &Ui::instance()
{
    if (!installedUi)
        qFatal("No Ui installed");
    return *installedUi;
}

// Ownership stays with the caller: the replaced Ui is not deleted and can be installed again.
Ui *Ui::install(Ui *ui)
{
    Ui *previous = installedUi;
    installedUi = ui;
    return previous;
}

QString toQtFileFilter(const QString &filter)
{
    const QStringList fields = filter.split(QLatin1Char('|'));
    QStringList entries;
    // "Data file (*.dat)|*.dat||" splits into four fields; the pair at 2 has an empty name and
    // ends the loop.
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QString &name = fields.at(i);
        if (name.isEmpty())
            break;
        QString patterns = fields.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt takes the patterns from the last parentheses of the entry.
        const QString shown = QLatin1Char('(') + patterns + QLatin1Char(')');
        // "Text|*.a;*.b" becomes "Text (*.a *.b)".
        entries << (name.endsWith(shown) ? name : name + QLatin1Char(' ') + shown);
    }
    return entries.join(QStringLiteral(";;"));
}
