// Feeds arbitrary bytes, as a data file on disk, through both of the tools' readings: the
// whole-file parser and the streaming reader with its quick path for plain object statements.
// They must agree on the objects and on the first fault.
#include "tools/ReadingPaths.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string &dataPath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz_notation-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        return std::string(pattern) + "/data.dat";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    {
        std::ofstream out(dataPath(), std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
    }
    const std::string whole = readingpaths::wholeFileReading(text, dataPath());
    const readingpaths::StreamedReading streamed = readingpaths::streamedReading(dataPath());
    if (streamed.text == whole)
        return 0;
    std::fprintf(stderr, "the readings differ\nwhole file:\n%s\nstreamed:\n%s\n", whole.c_str(),
                 streamed.text.c_str());
    std::abort();
}
