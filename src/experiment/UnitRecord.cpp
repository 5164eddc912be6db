#include "experiment/UnitRecord.h"

#include "platform/FileIo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

constexpr char formatName[] = "ondrel-unit-result";

QJsonArray toArray(const QStringList &texts)
{
    QJsonArray array;
    for (const QString &text : texts)
        array.append(text);
    return array;
}

} // namespace

QByteArray UnitRecord::toJson() const
{
    QJsonArray matrix;
    for (const QList<int> &row : confusion) {
        QJsonArray cells;
        for (int count : row)
            cells.append(count);
        matrix.append(cells);
    }
    const QJsonObject root{{QStringLiteral("format"), QLatin1String(formatName)},
                           {QStringLiteral("version"), formatVersion},
                           {QStringLiteral("unit"), unit},
                           {QStringLiteral("dataFile"), dataFile},
                           {QStringLiteral("variant"), variant},
                           {QStringLiteral("repetition"), repetition},
                           {QStringLiteral("fold"), fold},
                           {QStringLiteral("succeeded"), succeeded},
                           {QStringLiteral("failure"), failure},
                           {QStringLiteral("trainingObjects"), trainingObjects},
                           {QStringLiteral("testingObjects"), testingObjects},
                           {QStringLiteral("objects"), objects},
                           {QStringLiteral("correct"), correct},
                           {QStringLiteral("concepts"), toArray(concepts)},
                           {QStringLiteral("confusion"), matrix},
                           {QStringLiteral("rules"), rules},
                           {QStringLiteral("literals"), literals},
                           {QStringLiteral("learningSeconds"), learningSeconds},
                           {QStringLiteral("recognitionSeconds"), recognitionSeconds},
                           {QStringLiteral("learningExit"), learningExit},
                           {QStringLiteral("recognitionExit"), recognitionExit}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<UnitRecord> UnitRecord::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(formatName) ||
        root.value(QStringLiteral("version")).toInt() != formatVersion)
        return std::nullopt;
    UnitRecord record;
    record.unit = root.value(QStringLiteral("unit")).toInt();
    record.dataFile = root.value(QStringLiteral("dataFile")).toString();
    record.variant = root.value(QStringLiteral("variant")).toString();
    record.repetition = root.value(QStringLiteral("repetition")).toInt();
    record.fold = root.value(QStringLiteral("fold")).toInt();
    record.succeeded = root.value(QStringLiteral("succeeded")).toBool();
    record.failure = root.value(QStringLiteral("failure")).toString();
    record.trainingObjects = root.value(QStringLiteral("trainingObjects")).toInt();
    record.testingObjects = root.value(QStringLiteral("testingObjects")).toInt();
    record.objects = root.value(QStringLiteral("objects")).toInt();
    record.correct = root.value(QStringLiteral("correct")).toInt();
    for (const QJsonValue &value : root.value(QStringLiteral("concepts")).toArray())
        record.concepts << value.toString();
    for (const QJsonValue &row : root.value(QStringLiteral("confusion")).toArray()) {
        QList<int> cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toInt();
        record.confusion << cells;
    }
    record.rules = root.value(QStringLiteral("rules")).toInt();
    record.literals = root.value(QStringLiteral("literals")).toInt();
    record.learningSeconds = root.value(QStringLiteral("learningSeconds")).toDouble();
    record.recognitionSeconds = root.value(QStringLiteral("recognitionSeconds")).toDouble();
    record.learningExit = root.value(QStringLiteral("learningExit")).toInt(-1);
    record.recognitionExit = root.value(QStringLiteral("recognitionExit")).toInt(-1);
    return record;
}

bool UnitRecord::write(const QString &path) const
{
    QSaveFile file(path);
    const QByteArray json = toJson();
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit();
}

std::optional<UnitRecord> UnitRecord::read(const QString &path)
{
    const FileIo::ReadResult file = FileIo::readWholeFile(path);
    if (file.status != FileIo::ReadStatus::Ok)
        return std::nullopt;
    return fromJson(file.data);
}
