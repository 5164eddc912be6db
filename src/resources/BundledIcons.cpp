#include "resources/BundledIcons.h"

#include <QFile>

#include <initializer_list>
#include <utility>

namespace {

// Only names whose theme icon means exactly what the button does: a theme picture for one of
// two neighbouring buttons (open data file, open rule file) would make them look alike.
constexpr std::pair<const char *, const char *> themeNames[] = {
    {"open-data-file", "document-open"},
    {"learning-parameters", "document-properties"},
    {"about", "help-about"},
    {"help-topics", "help-contents"},
    {"context-help", "help-contextual"},
    {"stop-task", "process-stop"},
};

} // namespace

QIcon bundledIcon(const QString &name)
{
    QIcon icon;
    const QString normal = QStringLiteral(":/icons/%1.png").arg(name);
    if (!QFile::exists(normal))
        return icon;
    icon.addFile(normal, QSize(32, 32));
    for (int size : {16, 22, 24, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(name);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

QString themeIconName(const QString &name)
{
    for (const auto &[ownName, themeName] : themeNames) {
        if (name == QLatin1String(ownName))
            return QString::fromLatin1(themeName);
    }
    return {};
}

QIcon commandIcon(const QString &name)
{
    const QString themeName = themeIconName(name);
    if (themeName.isEmpty())
        return bundledIcon(name);
    return QIcon::fromTheme(themeName, bundledIcon(name));
}

QIcon programIcon()
{
    return bundledIcon(QStringLiteral("ondrel"));
}
