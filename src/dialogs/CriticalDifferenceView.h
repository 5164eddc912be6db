#pragma once

#include "experiment/RankGroup.h"
#include "experiment/RankStatistics.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <utility>

class QFontMetricsF;
class QPainter;

// The critical-difference diagram of the comparison across data files: the axis of average
// ranks with rank 1, the best, at the left; each variant at its average rank with its name;
// Nemenyi's critical difference as a bar above the axis; and under the axis a bar joining each
// group of variants whose ranks differ by less than it. When nothing could be ranked, the
// sentence that says why stands in its place. The screen, the SVG and the PDF are drawn by
// the one paint function.
class CriticalDifferenceView : public QWidget
{
    Q_OBJECT

public:
    // What the diagram names, in the order the accessibility interface lists it.
    struct Item
    {
        QString name;
        QRectF area; // in the coordinates the diagram was laid out in
    };

    explicit CriticalDifferenceView(QWidget *parent = nullptr);

    void setStatistics(const RankStatistics &statistics, const QStringList &variantNames);
    const RankStatistics &statistics() const { return ranks; }
    const QList<RankGroup> &groups() const { return joined; }
    // The text shown instead of a diagram; empty when there is a diagram.
    QString unrankedText() const;

    // The variants in rank order, the critical difference and the groups, with where each
    // stands in the widget; the notes of what was left out last. Only the text when nothing
    // was ranked.
    QList<Item> items() const;

    // The diagram as a picture file, black on white, at the size its text needs.
    QByteArray toSvg() const;
    QByteArray toPdf() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Colours
    {
        QColor ink;
        QColor paper;
    };
    struct Geometry;

    Geometry layOut(const QFontMetricsF &metrics, const QRectF &area) const;
    // How wide the labels of the variants on the left and on the right are.
    std::pair<double, double> labelWidths(const QFontMetricsF &metrics,
                                          const QList<int> &order) const;
    // The picture's size for text of these metrics, the axis as long as the variants need.
    QSizeF pictureSize(const QFontMetricsF &metrics) const;
    void paint(QPainter &painter, const QRectF &area, const Colours &colours) const;
    void paintDiagram(QPainter &painter, const Geometry &geometry, const Colours &colours) const;
    QFont exportFont() const;
    QString labelText(int variant) const;
    QString criticalDifferenceText() const;

    RankStatistics ranks;
    QStringList names;
    QList<RankGroup> joined;
};
