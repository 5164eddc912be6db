// peltrix.exe: the data pre-processor that Ondrel starts in server mode.
#include "CommandLine.h"
#include "PeltrixRuns.h"
#include "PeltrixTexts.h"
#include "ToolSession.h"

#include <iostream>

namespace {

// Checks the shape of the words by their count: a lone text command, two words for tellme or loo,
// three for kfold or split. An empty list falls through to false, which the use of words[0] in
// main relies on. K and RATE are not compared with a range here; they travel on as text to the
// partition functions.
bool fitsPeltrixCommand(const std::vector<std::string> &words)
{
    if (words.size() == 1)
        return words[0] == "version" || words[0] == "info" || words[0] == "help";
    if (words.size() == 2)
        return words[0] == "tellme" || words[1] == "loo";
    if (words.size() == 3)
        return (words[1] == "kfold" && tools::isIntegerText(words[2])) ||
               (words[1] == "split" && tools::isDecimalText(words[2]));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    const auto command =
        tools::parseServerCommand(tools::argumentList(argc, argv), fitsPeltrixCommand);
    if (!command) {
        std::cerr << peltrix::usageText();
        return 2;
    }
    tools::ToolSession session;
    // Exit code 3 marks a session that did not open, apart from 2 for a command line that does not
    // fit.
    if (!session.open("peltrix.exe", command->port))
        return 3;
    const std::vector<std::string> &words = command->words;
    int status = 0;
    // Order matters: "tellme loo" fits both two-word forms and is taken here as describing the
    // data file loo. The size test on tellme lets "tellme kfold 5" reach the kfold branch with
    // tellme as the data name.
    if (words[0] == "version")
        session.text(peltrix::versionText());
    else if (words[0] == "info")
        session.text(peltrix::infoText());
    else if (words[0] == "help")
        session.text(peltrix::helpText());
    else if (words.size() == 2 && words[0] == "tellme")
        status = peltrix::describeData(words[1], session);
    else if (words[1] == "loo")
        status = peltrix::partitionLeaveOneOut(words[0], session);
    else if (words[1] == "kfold")
        status = peltrix::partitionKFold(words[0], words[2], session);
    else
        status = peltrix::partitionSplit(words[0], words[2], session);
    session.close();
    return status;
}
