// Opens a file in the main window's output view, or reads it into a bare text store, under an
// address-space limit of the process's own use plus a given room, and says how it went:
//   open_under_limit document|store FILE ROOM_MB
// It prints "opened", "unreadable", "too large" or "out of memory", then the growth of its
// peak resident and virtual sizes in bytes. Anything but a normal exit is a crash.

#include "app/COndrelDoc.h"
#include "app/COndrelView.h"
#include "textview/TextStoreFile.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <sys/resource.h>

namespace {

qint64 statusField(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool limitAddressSpace(qint64 roomMegabytes)
{
    const rlimit limit{rlim_t(statusField("VmSize:") + (roomMegabytes << 20)),
                       rlim_t(statusField("VmSize:") + (roomMegabytes << 20))};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

const char *documentOutcome(COndrelDoc::OpenResult result)
{
    switch (result) {
    case COndrelDoc::OpenResult::Opened:
        return "opened";
    case COndrelDoc::OpenResult::Unreadable:
        return "unreadable";
    case COndrelDoc::OpenResult::TooLarge:
        break;
    }
    return "too large";
}

const char *storeOutcome(TextStoreFile::LoadStatus status)
{
    switch (status) {
    case TextStoreFile::LoadStatus::Ok:
        return "opened";
    case TextStoreFile::LoadStatus::ReadFailed:
        return "unreadable";
    case TextStoreFile::LoadStatus::OutOfMemory:
        break;
    }
    return "out of memory";
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    QApplication application(argc, argv);
    COndrelView view;
    const QString path = QFile::decodeName(argv[2]);
    const qint64 residentBefore = statusField("VmHWM:");
    const qint64 virtualBefore = statusField("VmPeak:");
    if (!limitAddressSpace(QByteArray(argv[3]).toLongLong()))
        return 3;
    const char *outcome = nullptr;
    if (qstrcmp(argv[1], "document") == 0) {
        COndrelDoc document(&view);
        outcome = documentOutcome(document.openDocument(path));
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 3;
        OutputTextStore store;
        outcome = storeOutcome(TextStoreFile::loadFile(store, file).status);
    }
    std::printf("%s\n%lld %lld\n", outcome,
                static_cast<long long>(statusField("VmHWM:") - residentBefore),
                static_cast<long long>(statusField("VmPeak:") - virtualBefore));
    return 0;
}
