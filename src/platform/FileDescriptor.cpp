#include "platform/FileDescriptor.h"

#include <unistd.h>

FileDescriptor::~FileDescriptor()
{
    close();
}

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    if (this != &other) {
        close();
        fd = other.release();
    }
    return *this;
}

bool FileDescriptor::close()
{
    if (fd < 0)
        return true;
    const int result = ::close(fd);
    fd = -1;
    return result == 0;
}
