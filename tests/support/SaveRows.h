#pragma once

#include "platform/Ui.h"

#include <QString>
#include <QTest>

// Table rows for the two buttons that save a window that edits a file: Save, and OK after
// its "save?" question was answered Yes. The buttons take the ids 1006 and 1 in every such
// window.
namespace SaveRows {

inline constexpr int saveButton = 1006;
inline constexpr int okButton = 1;

// Columns buttonId and answer: the answer to the question about a file another program has
// changed.
inline void addAnswerRows()
{
    QTest::addColumn<int>("buttonId");
    QTest::addColumn<Ui::Button>("answer");
    QTest::newRow("Save, No") << saveButton << Ui::Button::No;
    QTest::newRow("Save, Yes") << saveButton << Ui::Button::Yes;
    QTest::newRow("OK, No") << okButton << Ui::Button::No;
    QTest::newRow("OK, Yes") << okButton << Ui::Button::Yes;
}

// Columns buttonId, readOnlyDisk (otherwise a file size limit fails the write) and error.
inline void addFailureRows()
{
    const QString openError = QStringLiteral("An error has occurred while opening the file!");
    const QString writeError = QStringLiteral("An error has occurred while writing file!");
    QTest::addColumn<int>("buttonId");
    QTest::addColumn<bool>("readOnlyDisk");
    QTest::addColumn<QString>("error");
    QTest::newRow("Save, read-only file system") << saveButton << true << openError;
    QTest::newRow("OK, read-only file system") << okButton << true << openError;
    QTest::newRow("Save, write fails") << saveButton << false << writeError;
    QTest::newRow("OK, write fails") << okButton << false << writeError;
}

} // namespace SaveRows
