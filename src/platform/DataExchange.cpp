#include "platform/DataExchange.h"

#include "platform/Ui.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTextEdit>

#include <cfloat>
#include <cmath>
#include <type_traits>

namespace {

const char controlIdProperty[] = "controlId";

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Strips spaces and tabs only, at both ends. A text of nothing but blanks becomes empty, which the
// number patterns refuse.
QString trimmedBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The first row whose text begins with value, ignoring case; -1 when none does.
template <class Texts> int firstBeginningWith(int count, Texts textOf, const QString &value)
{
    // An earlier longer row wins over a later exact one: "ab" finds "Abc" if that comes first. An
    // empty value would match the first row, so the callers deal with it beforehand.
    for (int row = 0; row < count; ++row) {
        if (textOf(row).startsWith(value, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

} // namespace

void setControlId(QWidget *control, int id)
{
    control->setProperty(controlIdProperty, id);
}

int controlId(const QWidget *control)
{
    bool ok = false;
    const int id = control->property(controlIdProperty).toInt(&ok);
    // -1 marks a widget without a usable id, such as a plain label, so -1 must not be given to a
    // control as its id.
    return ok ? id : -1;
}

QWidget *findControl(const QWidget *dialog, int id)
{
    // Searches children at every depth, so controls inside group boxes are found. The first match
    // is returned, so ids must be unique within a dialog.
    const QList<QWidget *> children = dialog->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (controlId(child) == id)
            return child;
    }
    return nullptr;
}

void makeDigitsOnly(QLineEdit *edit)
{
    // The pattern also accepts empty text, so the field can be cleared. The edit owns the
    // validator and deletes it with itself.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

DataExchange::DataExchange(QWidget *dialog, Direction direction)
    : owner(dialog)
    , way(direction)
{}

QWidget *DataExchange::control(int id)
{
    QWidget *found = findControl(owner, id);
    if (!found)
        qWarning("DataExchange: no control with id %d", id);
    return found;
}

void DataExchange::fail(QWidget *control, const QString &text)
{
    failed = true;
    Ui::instance().message(owner, text, QGuiApplication::applicationDisplayName(),
                           Ui::Icon::Exclamation);
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    // With the text selected, the next key typed replaces the rejected entry.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->selectAll();
}

std::optional<QString> DataExchange::readText(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(control))
        return rich->toPlainText();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    qWarning("DataExchange: control %d holds no text", controlId(control));
    return std::nullopt;
}

void DataExchange::writeText(QWidget *control, const QString &text)
{
    const QSignalBlocker blocker(control);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        plain->setPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(control))
        rich->setPlainText(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->isEditable())
        combo->setEditText(text);
    else
        qWarning("DataExchange: control %d holds no text", controlId(control));
}

void DataExchange::rawText(int id, QString &value)
{
    if (!active())
        return;
    auto *edit = qobject_cast<QPlainTextEdit *>(control(id));
    if (!edit) {
        qWarning("DataExchange: control %d is no plain text edit", id);
        return;
    }
    if (!fromControls()) {
        // Goes through writeText() to have the signals blocked.
        writeText(edit, value);
        return;
    }
    // Paragraphs are separated by U+2029 in the raw text.
    value = edit->document()->toRawText();
    value.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Pushes text, or reads it into text; false when there is nothing to go on with.
bool DataExchange::exchangeAsText(int id, QString &text, QWidget *&widget)
{
    // True means that the exchange took place in either direction, so callers must still ask
    // fromControls() before they use text as input. On false, text is unchanged.
    if (!active())
        return false;
    widget = control(id);
    if (!widget)
        return false;
    if (!fromControls()) {
        writeText(widget, text);
        return true;
    }
    const std::optional<QString> read = readText(widget);
    if (!read)
        return false;
    text = *read;
    return true;
}

void DataExchange::text(int id, QString &value, int maxChars)
{
    QWidget *widget = nullptr;
    QString text = value;
    if (!exchangeAsText(id, text, widget))
        return;
    if (!fromControls()) {
        // A limit shorter than the text would cut it; the read reports it instead.
        auto *edit = qobject_cast<QLineEdit *>(widget);
        if (edit && maxChars >= 0 && value.size() <= maxChars)
            edit->setMaxLength(maxChars);
        return;
    }
    // The read went into a local copy, so value keeps its old content when the text is too long.
    // With a limit of 8, eight characters pass and nine fail; a negative limit means none.
    if (maxChars >= 0 && text.size() > maxChars) {
        fail(widget, QStringLiteral("Please enter no more than %1 characters.").arg(maxChars));
        return;
    }
    value = text;
}

void DataExchange::integer(int id, qint32 &value)
{
    QWidget *widget = nullptr;
    QString text = QString::number(value);
    // After a push there is nothing left to do; only text read from the control goes on to be
    // parsed.
    if (!exchangeAsText(id, text, widget) || !fromControls())
        return;
    const std::optional<qint32> read = parseInteger(text);
    if (!read) {
        fail(widget, QStringLiteral("Please enter an integer."));
        return;
    }
    value = *read;
}

void DataExchange::integer(int id, qint32 &value, qint32 min, qint32 max)
{
    integer(id, value);
    // The plain overload has already stored the number, so value holds the entry even when it is
    // out of range and reported here.
    if (active() && fromControls() && (value < min || value > max)) {
        fail(control(id), QStringLiteral("Please enter an integer between %1 and %2.")
                              .arg(QString::number(min), QString::number(max)));
    }
}

// Serves float and double, with and without limits; min and max are ignored unless limited is set.
// As with the ranged integers, the number is stored before its range is checked.
template <class T>
void DataExchange::exchangeNumber(int id, T &value, int digits, bool limited, T min, T max)
{
    QWidget *widget = nullptr;
    QString text = formatNumber(double(value), digits);
    if (!exchangeAsText(id, text, widget) || !fromControls())
        return;
    const std::optional<double> read = parseNumber(text);
    // Text is parsed as a double, so 1e39 is a fine number there but too large for a float. It is
    // refused before the conversion below, which could not represent it.
    if (!read || (std::is_same_v<T, float> && std::fabs(*read) > double(FLT_MAX))) {
        fail(widget, QStringLiteral("Please enter a number."));
        return;
    }
    value = T(*read);
    if (limited && (value < min || value > max)) {
        fail(widget,
             QStringLiteral("Please enter a number between %1 and %2.")
                 .arg(formatNumber(double(min), digits), formatNumber(double(max), digits)));
    }
}

void DataExchange::number(int id, double &value)
{
    exchangeNumber(id, value, doubleDigits, false, 0.0, 0.0);
}

void DataExchange::number(int id, double &value, double min, double max)
{
    exchangeNumber(id, value, doubleDigits, true, min, max);
}

void DataExchange::number(int id, float &value)
{
    exchangeNumber(id, value, floatDigits, false, 0.0f, 0.0f);
}

void DataExchange::number(int id, float &value, float min, float max)
{
    exchangeNumber(id, value, floatDigits, true, min, max);
}

// One control of the kind Control: read takes its value, write sets it with the control's
// signals blocked, so that a dialog's handlers see only what the user does.
template <class Control, class Read, class Write>
void DataExchange::exchangeWith(int id, Read read, Write write)
{
    if (!active())
        return;
    auto *widget = qobject_cast<Control *>(control(id));
    if (!widget)
        return;
    if (fromControls()) {
        read(widget);
        return;
    }
    const QSignalBlocker blocker(widget);
    write(widget);
}

void DataExchange::checkBox(int id, int &state)
{
    exchangeWith<QAbstractButton>(
        id,
        [&state](QAbstractButton *box) {
            auto *tristate = qobject_cast<QCheckBox *>(box);
            state = tristate ? int(tristate->checkState())
                             : int(box->isChecked() ? Qt::Checked : Qt::Unchecked);
        },
        [state](QAbstractButton *box) {
            if (auto *tristate = qobject_cast<QCheckBox *>(box))
                tristate->setCheckState(Qt::CheckState(qBound(0, state, 2)));
            else
                box->setChecked(state != Qt::Unchecked);
        });
}

void DataExchange::checkBox(int id, bool &checked)
{
    // state starts from checked, so if the inner call returns early, checked gets its own value
    // back. A partially checked box reads as true.
    int state = checked ? Qt::Checked : Qt::Unchecked;
    checkBox(id, state);
    if (fromControls())
        checked = state != Qt::Unchecked;
}

void DataExchange::radio(const QList<int> &ids, int &index)
{
    if (!active())
        return;
    // All buttons are gathered before anything is touched, so one missing id leaves both the group
    // and index as they were.
    QList<QAbstractButton *> buttons;
    for (int id : ids) {
        auto *button = qobject_cast<QAbstractButton *>(control(id));
        if (!button)
            return;
        buttons << button;
    }
    if (fromControls()) {
        // Stays -1 when no button is checked; otherwise it becomes the position in ids, not the id
        // itself.
        index = -1;
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            if (buttons.at(i)->isChecked())
                index = int(i);
        }
        return;
    }
    // An exclusive group refuses to uncheck its checked button, and "none" must be possible.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QAbstractButton *button = buttons.at(i);
        const QSignalBlocker blocker(button);
        QButtonGroup *group = button->group();
        const bool groupExclusive = group && group->exclusive();
        const bool autoExclusive = button->autoExclusive();
        if (group)
            group->setExclusive(false);
        // Both kinds of exclusiveness, by group and by parent, are lifted for the change and put
        // back afterwards. With index -1 each button is thereby really unchecked.
        button->setAutoExclusive(false);
        button->setChecked(i == index);
        button->setAutoExclusive(autoExclusive);
        if (group)
            group->setExclusive(groupExclusive);
    }
}

void DataExchange::comboIndex(int id, int &index)
{
    exchangeWith<QComboBox>(
        id, [&index](QComboBox *combo) { index = combo->currentIndex(); },
        [index](QComboBox *combo) {
            combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
        });
}

void DataExchange::comboText(int id, QString &value)
{
    exchangeWith<QComboBox>(
        id,
        [&value](QComboBox *combo) {
            value = combo->currentIndex() >= 0 || combo->isEditable() ? combo->currentText()
                                                                      : QString();
        },
        [&value](QComboBox *combo) {
            if (combo->isEditable()) {
                combo->setEditText(value);
                return;
            }
            if (value.isEmpty()) {
                combo->setCurrentIndex(-1);
                return;
            }
            const int row = firstBeginningWith(
                combo->count(), [combo](int i) { return combo->itemText(i); }, value);
            if (row >= 0)
                combo->setCurrentIndex(row);
        });
}

void DataExchange::listIndex(int id, int &index)
{
    exchangeWith<QListWidget>(
        id,
        [&index](QListWidget *list) {
            const QListWidgetItem *item = list->currentItem();
            index = item && item->isSelected() ? list->row(item) : -1;
        },
        [index](QListWidget *list) {
            if (index >= 0 && index < list->count()) {
                list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
            } else {
                list->clearSelection();
                list->setCurrentRow(-1);
            }
        });
}

void DataExchange::listText(int id, QString &value)
{
    if (!active())
        return;
    auto *list = qobject_cast<QListWidget *>(control(id));
    if (!list)
        return;
    if (fromControls()) {
        const QListWidgetItem *item = list->currentItem();
        value = item && item->isSelected() ? item->text() : QString();
        return;
    }
    int row = -1;
    // An empty value keeps row at -1, which makes listIndex() clear the selection, whereas a value
    // without a match returns and changes nothing.
    if (!value.isEmpty()) {
        row = firstBeginningWith(
            list->count(), [list](int i) { return list->item(i)->text(); }, value);
        if (row < 0)
            return;
    }
    listIndex(id, row);
}

std::optional<qint32> DataExchange::parseInteger(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    const QString number = trimmedBlanks(text);
    if (!form.match(number).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern sets no limit on length, so the range is caught here: 2147483647 is read,
    // 2147483648 gives no value.
    const qint32 value = number.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<double> DataExchange::parseNumber(const QString &text)
{
    // Takes 12, 12., .5 and -1.5e3, but not a lone point, an exponent without digits before it, or
    // words such as inf and nan.
    static const QRegularExpression form(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString number = trimmedBlanks(text);
    if (!form.match(number).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = number.toLatin1().toDouble(&ok);
    // A well-formed text can still be too large for a double, such as 1e999, and is refused here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString DataExchange::formatNumber(double value, int significantDigits)
{
    // The precision counts significant digits, not decimals: with 6, 0.1 gives "0.1" and 1234567
    // gives "1.23457e+06", a form that parseNumber() reads back.
    return QString::asprintf("%.*g", significantDigits, value);
}
