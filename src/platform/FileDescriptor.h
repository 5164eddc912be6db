#pragma once

// An open file descriptor, closed when it goes out of scope.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor)
        : fd(descriptor)
    {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    FileDescriptor(FileDescriptor &&other) noexcept
        : fd(other.release())
    {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;

    bool isOpen() const { return fd >= 0; }
    int get() const { return fd; }
    int release()
    {
        const int descriptor = fd;
        fd = -1;
        return descriptor;
    }
    // Some file systems report a failed write only when the file is closed.
    bool close();

private:
    int fd = -1;
};
