#pragma once

#include <QByteArray>
#include <QString>

#include <sys/resource.h>

// Writes bytes to a file, replacing it; a failure fails the calling test.
void writeTestFile(const QString &path, const QByteArray &bytes);
// The file's bytes, or empty when it cannot be read.
QByteArray testFileContent(const QString &path);
// size bytes of a pattern in which every byte value occurs.
QByteArray bytePattern(qsizetype size);

// While it lives, files larger than the limit cannot be written by this process, even as root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};
