#pragma once

#include <string>

namespace tools {

// A file that appears under its name only when it is complete: the text goes to a temporary
// file beside the target, which replaces the target on commit. Without a commit the temporary
// file is removed and the target is left as it was.
class AtomicFile
{
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    const std::string &path() const { return m_path; }
    // Writes the whole text to the temporary file and closes it; throws ToolError on failure.
    void write(const std::string &text);
    // Renames the temporary file over the target; throws ToolError on failure.
    void commit();
    void discard();

private:
    std::string m_path;
    std::string m_temporary;
};

// write + commit in one step.
void writeFileAtomically(const std::string &path, const std::string &text);
// Removes the file if it exists; a stale result must not pass for a new one.
void removeFile(const std::string &path);
bool fileExists(const std::string &path);

} // namespace tools
