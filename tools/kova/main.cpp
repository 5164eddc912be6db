// kova.exe: the rule learner that Ondrel starts in server mode.
#include "CommandLine.h"
#include "KovaTexts.h"
#include "LearningRun.h"
#include "RecognitionRun.h"
#include "ToolSession.h"

#include <iostream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

bool fitsKovaCommand(const std::vector<std::string> &words)
{
    if (words.size() == 1)
        return words[0] == "version" || words[0] == "info";
    if (words.size() == 2)
        return words[0] == "learn";
    if (words.size() == 3)
        return words[0] == "recognum";
    return false;
}

} // namespace

int main(int argc, char **argv)
{
#if defined(__GLIBC__)
    // A search fills and drops buffers of a few megabytes at every step: kept by the
    // allocator rather than given back to the system, they are not faulted in again each time.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
#endif
    const auto command =
        tools::parseServerCommand(tools::argumentList(argc, argv), fitsKovaCommand);
    if (!command) {
        std::cerr << kova::usageText();
        return 2;
    }
    tools::ToolSession session;
    if (!session.open("kova.exe", command->port))
        return 3;
    const std::vector<std::string> &words = command->words;
    int status = 0;
    if (words[0] == "version")
        session.text(kova::versionText());
    else if (words[0] == "info")
        session.text(kova::infoText());
    else if (words[0] == "learn")
        status = kova::runLearning(words[1], session);
    else
        status = kova::runRecognition(words[1], words[2], session);
    session.close();
    return status;
}
