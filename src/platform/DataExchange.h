#pragma once

#include <QList>
#include <QString>
#include <optional>

class QLineEdit;
class QWidget;

// Controls carry the numeric id by which a dialog exchanges its values with them.
void setControlId(QWidget *control, int id);
// The control's id, or -1 when it has none.
int controlId(const QWidget *control);
// The first descendant of dialog with that id, or null.
QWidget *findControl(const QWidget *dialog, int id);
template <class T> T *findControl(const QWidget *dialog, int id)
{
    return qobject_cast<T *>(findControl(dialog, id));
}

// Lets only digits be typed into the edit. Text pushed by an exchange is not filtered.
void makeDigitsOnly(QLineEdit *edit);

// One pass that moves a dialog's plain members into its controls or reads them back, by
// control id. A dialog's exchange function is a plain sequence of calls:
//
//     void CSomeDlg::exchange(DataExchange &dx)
//     {
//         dx.integer(1009, port, 0, 9999);
//         dx.text(1007, path);
//     }
//
// When a read fails, the platform's standard message is shown (owned by the dialog), the
// control takes the focus, and every later call of the same pass does nothing: fields read
// before keep their new values, the failing one and those after it keep theirs, except that a
// number that fails its range check has already taken the value typed.
//
// Text is exchanged with line edits, plain and rich text edits (as plain text), labels,
// buttons and editable combo boxes. Pushing never counts as the user's own change: the
// control's signals are blocked while it is written.
class DataExchange
{
public:
    enum class Direction { ToControls, FromControls };

    DataExchange(QWidget *dialog, Direction direction);

    bool fromControls() const { return way == Direction::FromControls; }
    // False once a read has failed.
    bool ok() const { return !failed; }

    // maxChars >= 0 limits the text: an edit is limited to it when pushed, and a longer text
    // fails when read.
    void text(int id, QString &value, int maxChars = -1);
    // A plain text edit's text as it holds it, with '\n' between its lines; text() would read
    // no-break spaces as blanks. For a window that writes the text back to a file.
    void rawText(int id, QString &value);
    void integer(int id, qint32 &value);
    void integer(int id, qint32 &value, qint32 min, qint32 max);
    // Doubles show up to 15 significant digits, floats up to 6 (0.7 shows as 0.7).
    void number(int id, double &value);
    void number(int id, double &value, double min, double max);
    void number(int id, float &value);
    void number(int id, float &value, float min, float max);
    // state is a Qt::CheckState value: 0 unchecked, 1 partly checked, 2 checked.
    void checkBox(int id, int &state);
    void checkBox(int id, bool &checked);
    // The radio buttons of one group, in order: index is the checked one, or -1 for none.
    void radio(const QList<int> &ids, int &index);
    // Combo boxes: the current index (-1 for none), or the text. Pushing a text into a combo
    // that cannot be edited selects the first item that begins with it, ignoring case, and
    // leaves the selection alone when none does; an empty text clears the selection.
    void comboIndex(int id, int &index);
    void comboText(int id, QString &value);
    // List widgets: the selected row (-1 for none), or its text, chosen as for combo boxes.
    void listIndex(int id, int &index);
    void listText(int id, QString &value);

    // The conversions the exchange uses, on text alone.
    // An integer: blanks, an optional sign, digits, blanks; nothing else, and within 32 bits.
    static std::optional<qint32> parseInteger(const QString &text);
    // A decimal number with optional fraction and exponent, surrounded by optional blanks.
    static std::optional<double> parseNumber(const QString &text);
    // printf's %.*g.
    static QString formatNumber(double value, int significantDigits);

    static constexpr int doubleDigits = 15;
    static constexpr int floatDigits = 6;

private:
    QWidget *control(int id);
    bool active() const { return !failed; }
    void fail(QWidget *control, const QString &text);
    std::optional<QString> readText(QWidget *control);
    void writeText(QWidget *control, const QString &text);
    bool exchangeAsText(int id, QString &text, QWidget *&widget);
    template <class T>
    void exchangeNumber(int id, T &value, int digits, bool limited, T min, T max);
    template <class Control, class Read, class Write>
    void exchangeWith(int id, Read read, Write write);

    QWidget *owner;
    Direction way;
    bool failed = false;
};
