#pragma once

#include <QAccessibleWidget>
#include <QList>

class CriticalDifferenceView;

// What screen readers and test tools see of the critical-difference diagram: a chart whose
// children are its parts, each named as it reads ("B: average rank 2.143", "Group: A, B (ranks
// differ by less than the critical difference 1.250)"), at the place it is drawn.
class CriticalDifferenceAccessible : public QAccessibleWidget
{
public:
    explicit CriticalDifferenceAccessible(CriticalDifferenceView *view);
    ~CriticalDifferenceAccessible() override;

    // Makes Qt's accessibility ask this class for every diagram; once is enough.
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text type) const override;

private:
    CriticalDifferenceView *view() const;

    mutable QList<QAccessible::Id> parts; // made as they are asked for, freed with this
};
