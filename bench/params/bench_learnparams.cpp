// Times opening and saving the Learning parameters window on a generated 80 MB data file,
// against the work it cannot avoid: reading the file, splitting it and loading its object part
// into a bare text area of the viewer's size to open, composing the text and writing the file
// to save. Prints the median and range of both ratios over several runs.
#include "BenchFigures.h"
#include "GeneratedDataFile.h"
#include "params/ParameterStatements.h"
#include "paramwindows/CLearnParamsDlg.h"
#include "platform/DataExchange.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

SessionSettings sessionSettings;

namespace {

constexpr int megabytes = 80;
constexpr double maxOpenRatio = 1.5;
constexpr double maxSaveRatio = 2.0;

struct Run
{
    double open = 0;
    double openBase = 0;
    double save = 0;
    double saveBase = 0;
};

Run measure(const QString &path, const QByteArray &file, QSize viewerSize)
{
    Run run;
    run.openBase = millisecondsOf([&] {
        const FileIo::ReadResult read = FileIo::readWholeFile(path);
        const DataFileParts parts = splitDataFile(read.data);
        QPlainTextEdit bare;
        bare.resize(viewerSize);
        bare.show();
        bare.setPlainText(TextCodec::decode(parts.objectPart));
        settle();
    });

    const DataFileParts parts = splitDataFile(file);
    LearningParameters parameters = readLearningParameters(parts.parameterPart);
    parameters.maxstar = "9";
    QByteArray composed;
    run.saveBase = millisecondsOf([&] {
        composed =
            composeDataFile(parts.parameterPart, parameters, parts.bkStatements, parts.objectPart);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(composed) != composed.size())
            qFatal("cannot write %s", qPrintable(path));
    });

    QFile restore(path);
    if (!restore.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        restore.write(file) != file.size())
        qFatal("cannot write %s", qPrintable(path));
    restore.close();

    auto *dlg = new CLearnParamsDlg;
    run.open = millisecondsOf([&] {
        dlg->show();
        settle();
    });
    auto *maxStar = findControl<QLineEdit>(dlg, CLearnParamsDlg::MaxStarEdit);
    maxStar->setText(QStringLiteral("9"));
    emit maxStar->textEdited(maxStar->text());
    run.save = millisecondsOf([&] {
        findControl<QPushButton>(dlg, CLearnParamsDlg::SaveButton)->click();
        settle();
    });
    if (dlg->isModified())
        qFatal("the window did not save");
    delete dlg;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    CountingUi ui;
    Ui::install(&ui);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.dat"));
    const QByteArray file = generateDataFile(megabytes);
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    sessionSettings.dataFile = path;
    QSize viewerSize;
    {
        CLearnParamsDlg probe;
        viewerSize = findControl<QWidget>(&probe, CLearnParamsDlg::ObjectViewer)->size();
    }

    std::printf("%d MB data file (%lld bytes), %d runs, milliseconds:\n", megabytes,
                qlonglong(file.size()), runs);
    std::printf("  %4s %10s %10s %8s %10s %10s %8s\n", "run", "open", "baseline", "ratio", "save",
                "baseline", "ratio");
    QList<double> openRatios;
    QList<double> saveRatios;
    for (int i = 0; i < runs; ++i) {
        const Run run = measure(path, file, viewerSize);
        openRatios << run.open / run.openBase;
        saveRatios << run.save / run.saveBase;
        std::printf("  %4d %10.1f %10.1f %8.2f %10.1f %10.1f %8.2f\n", i + 1, run.open,
                    run.openBase, openRatios.last(), run.save, run.saveBase, saveRatios.last());
    }
    const Spread open = spreadOf(openRatios);
    const Spread save = spreadOf(saveRatios);
    std::printf("\nopen / (read + split + load into a bare text area): median %.2f, range %.2f to "
                "%.2f (target <= %.1f) %s\n",
                open.median, open.low, open.high, maxOpenRatio,
                open.median <= maxOpenRatio ? "ok" : "FAILED");
    std::printf("save / (compose + write the file): median %.2f, range %.2f to %.2f (target <= "
                "%.1f) %s\n",
                save.median, save.low, save.high, maxSaveRatio,
                save.median <= maxSaveRatio ? "ok" : "FAILED");
    Ui::install(nullptr);
    return ui.messages == 0 && open.median <= maxOpenRatio && save.median <= maxSaveRatio ? 0 : 1;
}
