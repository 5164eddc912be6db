/*
 * Replaces a file in one step: the text goes to a mkstemp file in the target's directory, and
 * std::rename puts that in the target's place. m_temporary carries the state between the calls: it
 * names a file that still has to be removed or renamed, and is empty otherwise. So commit needs a
 * successful write before it, and discard, which the destructor calls too, does nothing after a
 * commit.
 */
#include "AtomicFile.h"
#include "ToolError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

AtomicFile::AtomicFile(std::string path)
    : m_path(std::move(path))
{}

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::write(const std::string &text)
{
    discard();
    // A short name of fixed length in the target's directory: it fits wherever the target's
    // own name fits, however long that is.
    std::string pattern = m_path.substr(0, m_path.rfind('/') + 1) + "output.tmpXXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw ToolError("cannot create a file beside \"" + m_path + "\": " + std::strerror(errno));
    // Recorded at once, so that discard finds the file after a failure below.
    m_temporary = pattern;
    ::fchmod(fd, 0644);
    std::size_t done = 0;
    // ::write may take only part of the text, so the loop goes on from what is done.
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Saved first, since close and the removal may change errno before the message is
            // built.
            const int error = errno;
            ::close(fd);
            discard();
            throw ToolError("cannot write the file \"" + m_path + "\": " + std::strerror(error));
        }
        done += static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        discard();
        throw ToolError("cannot write the file \"" + m_path + "\": " + std::strerror(error));
    }
}

void AtomicFile::commit()
{
    if (m_temporary.empty())
        throw ToolError("nothing written for \"" + m_path + "\"");
    if (std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        discard();
        throw ToolError("cannot replace the file \"" + m_path + "\": " + std::strerror(error));
    }
    m_temporary.clear();
}

void AtomicFile::discard()
{
    if (m_temporary.empty())
        return;
    std::remove(m_temporary.c_str());
    m_temporary.clear();
}

void writeFileAtomically(const std::string &path, const std::string &text)
{
    AtomicFile file(path);
    file.write(text);
    file.commit();
}

void removeFile(const std::string &path)
{
    std::remove(path.c_str());
}

bool fileExists(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace tools
