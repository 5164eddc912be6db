#include "dialogs/CriticalDifferenceView.h"

#include "dialogs/CriticalDifferenceAccessible.h"
#include "experiment/CrossValidationTables.h"

#include <QAccessible>
#include <QBuffer>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace {

using CrossValidationTables::formatNumber;

// The PDF is laid out at this many dots an inch; its page is as large as the picture.
constexpr int pdfResolution = 288;
// Room for each step of the rank axis, between a label and its line, and from one variant's
// row to the next, in lines of text.
constexpr double stepWidth = 3.5;
constexpr double labelGap = 0.4;
constexpr double rowStep = 1.1;
// The narrowest picture and the shortest axis, in lines of text.
constexpr double minimumLines = 20;
constexpr double minimumAxis = 16;

QString rankText(double rank)
{
    return formatNumber(rank, 2);
}

} // namespace

// Where everything stands, in the painter's coordinates; one line of text is `line` high.
struct CriticalDifferenceView::Geometry
{
    double line = 0;
    double padding = 0;
    double rankOneX = 0;
    double rankLastX = 0;
    int variants = 0;
    double axisY = 0;
    double barY = 0; // the critical difference's bar
    QRectF barLabel;
    QList<double> groupY;
    QList<double> rowY;      // per variant: the height of its elbow
    QList<QRectF> labels;    // per variant
    QList<bool> onTheLeft;   // per variant
    QList<QRectF> groupBars; // per group, with their ends' overhang
    QRectF notes;
    double bottom = 0;

    double x(double rank) const
    {
        if (variants < 2)
            return rankOneX;
        return rankOneX + (rank - 1) * (rankLastX - rankOneX) / (variants - 1);
    }
    double lineEnd(int variant) const
    {
        return onTheLeft[variant] ? rankOneX - line : rankLastX + line;
    }
};

CriticalDifferenceView::CriticalDifferenceView(QWidget *parent)
    : QWidget(parent)
{
    CriticalDifferenceAccessible::install();
    setAccessibleName(tr("Critical-difference diagram"));
    setToolTip(tr("Average ranks over the data files, 1 the best; a bar under the axis joins "
                  "variants whose ranks differ by less than the critical difference"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setStatistics(RankStatistics(), {});
}

void CriticalDifferenceView::setStatistics(const RankStatistics &statistics,
                                           const QStringList &variantNames)
{
    ranks = statistics;
    names = variantNames;
    joined = RankGroup::of(ranks);
    updateGeometry();
    update();
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

QString CriticalDifferenceView::unrankedText() const
{
    if (ranks.ranked())
        return QString();
    // Nothing computed yet says so rather than nothing at all.
    return ranks.notes.isEmpty() ? tr("No results to rank yet.")
                                 : ranks.notes.join(QLatin1Char('\n'));
}

std::pair<double, double> CriticalDifferenceView::labelWidths(const QFontMetricsF &metrics,
                                                              const QList<int> &order) const
{
    const qsizetype leftCount = (order.size() + 1) / 2;
    std::pair<double, double> widths{0, 0};
    for (qsizetype i = 0; i < order.size(); ++i) {
        const double width = metrics.horizontalAdvance(labelText(order[i]));
        double &side = i < leftCount ? widths.first : widths.second;
        side = std::max(side, width);
    }
    return widths;
}

QString CriticalDifferenceView::labelText(int variant) const
{
    return names.value(variant) + QStringLiteral("  ") + rankText(ranks.averageRanks[variant]);
}

CriticalDifferenceView::Geometry CriticalDifferenceView::layOut(const QFontMetricsF &metrics,
                                                                const QRectF &area) const
{
    Geometry g;
    g.line = metrics.height();
    g.padding = 0.6 * g.line;
    const auto notesRect = [&](double top) {
        const QRectF room(area.left() + g.padding, top, area.width() - 2 * g.padding, 1e6);
        const QString text = ranks.ranked() ? ranks.notes.join(QLatin1Char('\n')) : unrankedText();
        if (text.isEmpty())
            return QRectF(room.topLeft(), QSizeF(room.width(), 0));
        const QRectF used = metrics.boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, text);
        return QRectF(room.topLeft(), QSizeF(room.width(), used.height()));
    };
    if (!ranks.ranked()) {
        g.notes = notesRect(area.top() + g.padding);
        g.bottom = g.notes.bottom() + g.padding;
        return g;
    }

    const QList<int> order = RankGroup::rankOrder(ranks);
    const int k = int(order.size());
    const int leftCount = (k + 1) / 2;
    const double gap = labelGap * g.line;
    const auto [leftWidth, rightWidth] = labelWidths(metrics, order);
    g.variants = k;
    g.labels.resize(k);
    g.onTheLeft.resize(k);
    g.rowY.resize(k);
    g.rankOneX = area.left() + g.padding + leftWidth + gap + g.line;
    g.rankLastX =
        std::max(g.rankOneX + g.line, area.right() - g.padding - rightWidth - gap - g.line);

    g.barLabel = QRectF(g.rankOneX - g.line, area.top() + g.padding,
                        std::max(0.0, area.right() - g.padding - g.rankOneX + g.line), g.line);
    g.barY = g.barLabel.bottom() + 0.4 * g.line;
    g.axisY = g.barY + 0.4 * g.line + 1.2 * g.line;
    double below = g.axisY + 0.4 * g.line;
    for (const RankGroup &group : joined) {
        below += 0.5 * g.line;
        g.groupY << below;
        const double overhang = 0.25 * g.line;
        g.groupBars << QRectF(g.x(group.lowest) - overhang, below - 0.12 * g.line,
                              g.x(group.highest) - g.x(group.lowest) + 2 * overhang, 0.24 * g.line);
    }
    const double firstRow = below + g.line;
    for (int i = 0; i < k; ++i) {
        const int v = order[i];
        g.onTheLeft[v] = i < leftCount;
        // The outermost variants turn first, so that no line crosses another.
        const int row = g.onTheLeft[v] ? i : k - 1 - i;
        g.rowY[v] = firstRow + row * rowStep * g.line;
        const double end = g.lineEnd(v);
        g.labels[v] = g.onTheLeft[v]
                          ? QRectF(area.left() + g.padding, g.rowY[v] - g.line / 2,
                                   std::max(0.0, end - gap - area.left() - g.padding), g.line)
                          : QRectF(end + gap, g.rowY[v] - g.line / 2,
                                   std::max(0.0, area.right() - g.padding - end - gap), g.line);
    }
    const double lastRow = firstRow + (std::max(leftCount, k - leftCount) - 1) * rowStep * g.line;
    g.notes = notesRect(lastRow + g.line);
    g.bottom = g.notes.bottom() + (g.notes.height() > 0 ? g.padding : 0);
    return g;
}

QSizeF CriticalDifferenceView::pictureSize(const QFontMetricsF &metrics) const
{
    const double line = metrics.height();
    double width = minimumLines * line;
    if (ranks.ranked()) {
        const auto [left, right] = labelWidths(metrics, RankGroup::rankOrder(ranks));
        const double margins = 2 * 0.6 * line + left + right + 2 * (labelGap * line + line);
        const double axis =
            std::max(minimumAxis, stepWidth * double(ranks.averageRanks.size() - 1)) * line;
        width = std::max(width, margins + axis);
    }
    const Geometry fitted = layOut(metrics, QRectF(0, 0, width, 1e6));
    return QSizeF(std::ceil(width), std::ceil(fitted.bottom));
}

QList<CriticalDifferenceView::Item> CriticalDifferenceView::items() const
{
    const Geometry g = layOut(QFontMetricsF(font()), QRectF(rect()));
    if (!ranks.ranked())
        return {{unrankedText(), g.notes}};
    QList<Item> list;
    for (int v : RankGroup::rankOrder(ranks)) {
        const QRectF line(std::min(g.x(ranks.averageRanks[v]), g.lineEnd(v)), g.axisY,
                          std::fabs(g.x(ranks.averageRanks[v]) - g.lineEnd(v)),
                          g.rowY[v] - g.axisY);
        list << Item{averageRankDescription(names.value(v), ranks.averageRanks[v]),
                     line.united(g.labels[v])};
    }
    list << Item{criticalDifferenceText(),
                 QRectF(g.barLabel.left(), g.barLabel.top(), g.barLabel.width(),
                        g.barY + 0.2 * g.line - g.barLabel.top())};
    for (qsizetype i = 0; i < joined.size(); ++i)
        list << Item{joined[i].description(names, ranks.criticalDifference), g.groupBars[i]};
    if (!ranks.notes.isEmpty())
        list << Item{ranks.notes.join(QLatin1Char('\n')), g.notes};
    return list;
}

QString CriticalDifferenceView::criticalDifferenceText() const
{
    return tr("Critical difference at %1: %2")
        .arg(QString::number(ranks.significance), formatNumber(ranks.criticalDifference, 3));
}

void CriticalDifferenceView::paint(QPainter &painter, const QRectF &area,
                                   const Colours &colours) const
{
    painter.fillRect(area, colours.paper);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const Geometry g = layOut(metrics, area);
    painter.setPen(colours.ink);
    if (!ranks.notes.isEmpty() || !ranks.ranked())
        painter.drawText(g.notes, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                         ranks.ranked() ? ranks.notes.join(QLatin1Char('\n')) : unrankedText());
    if (ranks.ranked())
        paintDiagram(painter, g, colours);
}

void CriticalDifferenceView::paintDiagram(QPainter &painter, const Geometry &g,
                                          const Colours &colours) const
{
    const double thin = std::max(1.0, g.line / 14);
    painter.setPen(QPen(colours.ink, thin, Qt::SolidLine, Qt::FlatCap));
    const int k = g.variants;

    // The axis, its ticks upwards and their numbers above them.
    painter.drawLine(QPointF(g.rankOneX, g.axisY), QPointF(g.rankLastX, g.axisY));
    for (int step = 0; step <= 2 * (k - 1); ++step) {
        const double rank = 1 + step / 2.0;
        const double tick = step % 2 == 0 ? 0.35 * g.line : 0.2 * g.line;
        painter.drawLine(QPointF(g.x(rank), g.axisY), QPointF(g.x(rank), g.axisY - tick));
        if (step % 2 == 0)
            painter.drawText(
                QRectF(g.x(rank) - 2 * g.line, g.axisY - 1.4 * g.line, 4 * g.line, g.line),
                Qt::AlignHCenter | Qt::AlignBottom, QString::number(int(rank)));
    }

    // The critical difference from rank 1, no longer than the axis; its label gives its
    // value even where the bar stops at the axis' end.
    const double barEnd = g.x(std::min(double(k), 1 + ranks.criticalDifference));
    painter.drawLine(QPointF(g.rankOneX, g.barY), QPointF(barEnd, g.barY));
    for (double x : {g.rankOneX, barEnd})
        painter.drawLine(QPointF(x, g.barY - 0.2 * g.line), QPointF(x, g.barY + 0.2 * g.line));
    painter.drawText(
        g.barLabel, Qt::AlignLeft | Qt::AlignBottom,
        tr("CD = %1 at %2")
            .arg(rankText(ranks.criticalDifference), QString::number(ranks.significance)));

    for (int v = 0; v < k; ++v) {
        const double x = g.x(ranks.averageRanks[v]);
        QPainterPath elbow(QPointF(x, g.axisY));
        elbow.lineTo(x, g.rowY[v]);
        elbow.lineTo(g.lineEnd(v), g.rowY[v]);
        painter.drawPath(elbow);
        painter.drawText(g.labels[v],
                         Qt::AlignVCenter | (g.onTheLeft[v] ? Qt::AlignRight : Qt::AlignLeft),
                         labelText(v));
    }

    for (const QRectF &bar : g.groupBars)
        painter.fillRect(bar, colours.ink);
}

QFont CriticalDifferenceView::exportFont() const
{
    QFont chosen = font();
    // A size in pixels would come out at the export's own resolution.
    if (chosen.pointSizeF() <= 0)
        chosen.setPointSize(10);
    return chosen;
}

QByteArray CriticalDifferenceView::toSvg() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // The generator writes the title and the description as they are, unlike the text it
    // draws: a name with "&" or "<" would break the file.
    generator.setTitle(accessibleName().toHtmlEscaped());
    QStringList described;
    for (const Item &item : items())
        described << item.name;
    generator.setDescription(described.join(QLatin1Char('\n')).toHtmlEscaped());
    const QFont chosen = exportFont();
    const QSizeF size = pictureSize(QFontMetricsF(chosen, &generator));
    generator.setSize(size.toSize());
    generator.setViewBox(QRectF(QPointF(0, 0), size));
    QPainter painter(&generator);
    painter.setFont(chosen);
    paint(painter, QRectF(QPointF(0, 0), size), {Qt::black, Qt::white});
    painter.end();
    return bytes;
}

QByteArray CriticalDifferenceView::toPdf() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(pdfResolution);
    writer.setTitle(accessibleName());
    writer.setCreator(QStringLiteral("Ondrel"));
    const QFont chosen = exportFont();
    const QSizeF size = pictureSize(QFontMetricsF(chosen, &writer));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Exactly the picture's size: a near standard size would crop or pad it.
    writer.setPageSize(
        QPageSize(size * 72.0 / pdfResolution, QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter(&writer);
    painter.setFont(chosen);
    paint(painter, QRectF(QPointF(0, 0), size), {Qt::black, Qt::white});
    painter.end();
    return bytes;
}

QSize CriticalDifferenceView::sizeHint() const
{
    return pictureSize(QFontMetricsF(font())).toSize();
}

QSize CriticalDifferenceView::minimumSizeHint() const
{
    // Narrower is allowed, the axis giving way; lower would cut the names off.
    const QFontMetricsF metrics(font());
    return QSize(int(minimumLines * metrics.height()), sizeHint().height());
}

void CriticalDifferenceView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()),
          {palette().color(QPalette::Text), palette().color(QPalette::Base)});
}

void CriticalDifferenceView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}
