#include "dialogs/CriticalDifferenceAccessible.h"

#include "dialogs/CriticalDifferenceView.h"

namespace {

QAccessibleInterface *diagramFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("CriticalDifferenceView") && object && object->isWidgetType())
        return new CriticalDifferenceAccessible(static_cast<CriticalDifferenceView *>(object));
    return nullptr;
}

// One part of the diagram, read afresh from the view each time: when the results change, a
// part past the new count is no longer valid. The diagram's interface frees its parts, and
// goes when the view does.
class DiagramPart : public QAccessibleInterface
{
public:
    DiagramPart(CriticalDifferenceView *shown, QAccessibleInterface *whole, int position)
        : view(shown)
        , diagram(whole)
        , index(position)
    {}

    bool isValid() const override { return index < view->items().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return diagram->window(); }
    QAccessibleInterface *parent() const override { return diagram; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text type) const override
    {
        if (!isValid() || (type != QAccessible::Name && type != QAccessible::Value))
            return QString();
        return view->items().at(index).name;
    }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect local = view->items().at(index).area.toAlignedRect();
        return QRect(view->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !view->isVisible();
        return s;
    }

private:
    CriticalDifferenceView *view;
    QAccessibleInterface *diagram;
    int index;
};

} // namespace

CriticalDifferenceAccessible::CriticalDifferenceAccessible(CriticalDifferenceView *view)
    : QAccessibleWidget(view, QAccessible::Chart)
{}

CriticalDifferenceAccessible::~CriticalDifferenceAccessible()
{
    for (QAccessible::Id id : std::as_const(parts))
        QAccessible::deleteAccessibleInterface(id);
}

void CriticalDifferenceAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(diagramFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

CriticalDifferenceView *CriticalDifferenceAccessible::view() const
{
    return static_cast<CriticalDifferenceView *>(widget());
}

int CriticalDifferenceAccessible::childCount() const
{
    return int(view()->items().size());
}

QAccessibleInterface *CriticalDifferenceAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    while (parts.size() <= index) {
        auto *part = new DiagramPart(view(), const_cast<CriticalDifferenceAccessible *>(this),
                                     int(parts.size()));
        parts << QAccessible::registerAccessibleInterface(part);
    }
    return QAccessible::accessibleInterface(parts[index]);
}

int CriticalDifferenceAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (QAccessible::accessibleInterface(parts[i]) == child)
            return i < childCount() ? int(i) : -1;
    }
    return -1;
}

QAccessibleInterface *CriticalDifferenceAccessible::childAt(int x, int y) const
{
    const QPoint local = view()->mapFromGlobal(QPoint(x, y));
    const QList<CriticalDifferenceView::Item> items = view()->items();
    // The groups' bars lie across the variants' lines: the later, smaller parts come first.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (items[i].area.contains(local))
            return child(int(i));
    }
    return nullptr;
}

QString CriticalDifferenceAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Description) {
        QStringList names;
        for (const CriticalDifferenceView::Item &item : view()->items())
            names << item.name;
        return names.join(QLatin1Char('\n'));
    }
    return QAccessibleWidget::text(type);
}
