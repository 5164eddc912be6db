#include "dialogs/AcrossDataFilesPanel.h"

#include "dialogs/CriticalDifferenceView.h"
#include "dialogs/ExportFile.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExportProvenance.h"
#include "experiment/RankStatistics.h"
#include "experiment/RankTables.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct ExportKind
{
    QString text;
    QString statusTip;
    QString filter;
    QString suffix;
};

ExportKind pictureKind(AcrossDataFilesPanel::Picture picture)
{
    if (picture == AcrossDataFilesPanel::Picture::Svg)
        return {QObject::tr("As &SVG..."),
                QObject::tr("Save the critical-difference diagram as an SVG picture"),
                QStringLiteral("SVG picture (*.svg)|*.svg||"), QStringLiteral("svg")};
    return {QObject::tr("As &PDF..."),
            QObject::tr("Save the critical-difference diagram as a PDF document"),
            QStringLiteral("PDF document (*.pdf)|*.pdf||"), QStringLiteral("pdf")};
}

ExportKind tablesKind(ReportFormats::Format format)
{
    switch (format) {
    case ReportFormats::Format::Csv:
        return {QObject::tr("As &CSV..."),
                QObject::tr("Save the results and the rank tests as comma-separated values"),
                QStringLiteral("CSV file (*.csv)|*.csv||"), QStringLiteral("csv")};
    case ReportFormats::Format::Markdown:
        return {QObject::tr("As &Markdown..."),
                QObject::tr("Save the results and the rank tests as Markdown tables"),
                QStringLiteral("Markdown text (*.md)|*.md||"), QStringLiteral("md")};
    case ReportFormats::Format::Latex:
        return {QObject::tr("As &LaTeX..."),
                QObject::tr("Save the accuracies with their average ranks as a LaTeX table "
                            "(booktabs)"),
                QStringLiteral("LaTeX file (*.tex)|*.tex||"), QStringLiteral("tex")};
    case ReportFormats::Format::Tsv:
        break;
    }
    return {QObject::tr("As &tab-separated text..."),
            QObject::tr("Save the results and the rank tests as tab-separated text"),
            QStringLiteral("Tab-separated text (*.tsv)|*.tsv||"), QStringLiteral("tsv")};
}

constexpr ReportFormats::Format tableFormats[] = {
    ReportFormats::Format::Tsv, ReportFormats::Format::Csv, ReportFormats::Format::Markdown,
    ReportFormats::Format::Latex};

QStringList variantNames(const Experiment &experiment)
{
    QStringList names;
    for (const ExperimentVariant &variant : experiment.variants)
        names << variant.name;
    return names;
}

} // namespace

AcrossDataFilesPanel::AcrossDataFilesPanel(QWidget *parent)
    : QWidget(parent)
{
    view = new CriticalDifferenceView(this);
    tables = new QTextBrowser(this);
    tables->setAccessibleName(tr("Rank tests across the data files"));
    tables->setOpenLinks(false);
    makeActions();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(makeMenuButton(tr("Export &diagram"), pictureActions));
    buttons->addWidget(makeMenuButton(tr("Export &tables"), tableActions));
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(view);
    splitter->addWidget(tables);
    // The diagram keeps the height its names need; the tables take the rest.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    setExportsEnabled(false);
}

void AcrossDataFilesPanel::makeActions()
{
    for (Picture picture : {Picture::Svg, Picture::Pdf}) {
        const ExportKind kind = pictureKind(picture);
        auto *action = new QAction(kind.text, this);
        action->setStatusTip(kind.statusTip);
        action->setToolTip(kind.statusTip);
        connect(action, &QAction::triggered, this, [this, picture] { exportPicture(picture); });
        pictureActions << action;
    }
    for (ReportFormats::Format format : tableFormats) {
        const ExportKind kind = tablesKind(format);
        auto *action = new QAction(kind.text, this);
        action->setStatusTip(kind.statusTip);
        action->setToolTip(kind.statusTip);
        connect(action, &QAction::triggered, this, [this, format] { exportTables(format); });
        tableActions << action;
    }
}

QToolButton *AcrossDataFilesPanel::makeMenuButton(const QString &text,
                                                  const QList<QAction *> &actions)
{
    auto *button = new QToolButton(this);
    button->setText(text);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *menu = new QMenu(button);
    menu->addActions(actions);
    // Whether they may act is asked when the menu opens, as the main window's menus do.
    connect(menu, &QMenu::aboutToShow, this, [this] { setExportsEnabled(exportsEnabled); });
    button->setMenu(menu);
    return button;
}

QAction *AcrossDataFilesPanel::pictureAction(Picture picture) const
{
    return pictureActions.value(int(picture));
}

QAction *AcrossDataFilesPanel::tablesAction(ReportFormats::Format format) const
{
    return tableActions.value(int(format));
}

void AcrossDataFilesPanel::showResults(const Experiment &shown, const ExperimentSummary &summary)
{
    experiment = shown;
    const RankStatistics statistics = RankStatistics::of(summary);
    view->setStatistics(statistics, variantNames(shown));
    tables->setMarkdown(
        QString::fromUtf8(ReportFormats::toMarkdown(RankTables::tables(summary, statistics))));
    setExportsEnabled(exportsEnabled);
}

void AcrossDataFilesPanel::setExportsEnabled(bool enabled)
{
    exportsEnabled = enabled;
    const bool hasResults = enabled && !experiment.folder.isEmpty();
    for (QAction *action : std::as_const(tableActions))
        action->setEnabled(hasResults);
    for (QAction *action : std::as_const(pictureActions))
        action->setEnabled(hasResults && view->statistics().ranked());
}

QString AcrossDataFilesPanel::suggestedPath(const QString &ending) const
{
    // Beside the results folder, not in it: the folder holds the runs' own files only.
    const QFileInfo folder(experiment.folder);
    return folder.absolutePath() + QLatin1Char('/') + folder.fileName() + ending;
}

void AcrossDataFilesPanel::exportPicture(Picture picture)
{
    if (!pictureAction(picture)->isEnabled())
        return;
    const ExportKind kind = pictureKind(picture);
    saveExportFile(this, kind.filter, suggestedPath(QStringLiteral("_ranks.") + kind.suffix),
                   kind.suffix, picture == Picture::Svg ? view->toSvg() : view->toPdf(),
                   experiment.folder);
}

void AcrossDataFilesPanel::exportTables(ReportFormats::Format format)
{
    if (!tablesAction(format)->isEnabled())
        return;
    const ExportKind kind = tablesKind(format);
    // Read again, so that the file says what the folder holds, as the command line would.
    const ExperimentSummary summary =
        ExperimentSummary::of(experiment, ExperimentFolder::records(experiment));
    // A CSV file says where its results came from, as every CSV export does; the tables after
    // that line are the command line's bytes.
    const QByteArray head = format == ReportFormats::Format::Csv
                                ? ExportProvenance::of(experiment).csvHead()
                                : QByteArray();
    saveExportFile(this, kind.filter, suggestedPath(QStringLiteral("_results.") + kind.suffix),
                   kind.suffix, head + ReportFormats::report(format, summary, true),
                   experiment.folder);
}
