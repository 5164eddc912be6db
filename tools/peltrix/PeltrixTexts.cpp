/*
 * Builds the fixed texts of the program as strings returned by value, with no state and no
 * required order of calls. main sends the version, info and help texts through the open session,
 * and writes the usage text to standard error when the command line does not fit. The session
 * texts end their lines with \r\n, while the usage text uses a plain \n. Command forms and file
 * names are spelled out by hand, so a change to the commands or to the output files has to be
 * repeated here.
 */
#include "PeltrixTexts.h"

#include "Partitioner.h"

namespace peltrix {

std::string versionText()
{
    // infoText repeats this name and number in its own first line, so a new version number has to
    // be entered in both places.
    return "PELTRIX 1.0";
}

std::string infoText()
{
    // The seed is inserted from partitionSeed, so the text follows the constant. Neighbouring
    // literals join at compile time, which leaves one long literal on each side of std::to_string;
    // its std::string result is what makes both + operators valid.
    return "PELTRIX 1.0, a data pre-processor\r\n"
           "\r\n"
           "PELTRIX describes a data file and partitions its objects into training and testing\r\n"
           "files for KOVA. Every file it writes is a complete data file: the parameter part\r\n"
           "(concept list, descriptors, learning parameters, starting assertions) and the bk\r\n"
           "statements are copied as they stand, and the objects are shared out.\r\n"
           "\r\n"
           "Partitions are stratified by the values of the first concept's descriptor: each\r\n"
           "value's objects are shuffled and dealt out on their own, so that every file keeps\r\n"
           "the class proportions as far as whole objects allow. The shuffle uses the\r\n"
           "Mersenne Twister (mt19937) with the fixed seed " +
           std::to_string(partitionSeed) +
           ", so that the same file always gives\r\n"
           "the same partition, on every platform. Within a file the objects keep their order.\r\n"
           "\r\n"
           "Files written beside DATA.dat (DATA is the data file's name without .dat):\r\n"
           "  tellme       DATA.nfo\r\n"
           "  kfold K      DATA_fold1_train.dat, DATA_fold1_test.dat, ... up to fold K; "
           "DATA.txt\r\n"
           "  loo          DATA_loo1_train.dat, DATA_loo1_test.dat, ... one pair per object; "
           "DATA.txt\r\n"
           "  split RATE   DATA_split_train.dat, DATA_split_test.dat; DATA.txt\r\n"
           "Each file appears only when it is complete. A report that ends without\r\n"
           "\"End of partition process\" or \"End of data information\" belongs to a run that\r\n"
           "failed; its last lines say why.\r\n";
}

std::string helpText()
{
    // The forms listed here mirror those that fitsPeltrixCommand in main.cpp accepts. The port
    // 2702 is plain text here and in usageText, so a different default means editing both.
    return "PELTRIX commands (P is the port, 2702 when left out)\r\n"
           "\r\n"
           "  peltrix.exe server [P] version          the version text\r\n"
           "  peltrix.exe server [P] info             what PELTRIX does and the files it writes\r\n"
           "  peltrix.exe server [P] help             this guide\r\n"
           "  peltrix.exe server [P] tellme DATA      describe DATA.dat: objects, concept "
           "values,\r\n"
           "                                          descriptors and their values -> DATA.nfo\r\n"
           "  peltrix.exe server [P] DATA kfold K     K stratified folds, K from 2 to the "
           "number\r\n"
           "                                          of objects: K training/testing pairs\r\n"
           "  peltrix.exe server [P] DATA loo         leave-one-out: one pair per object, each\r\n"
           "                                          testing file holding one object\r\n"
           "  peltrix.exe server [P] DATA split RATE  one stratified pair; RATE from 0 to 1 is "
           "the\r\n"
           "                                          share of each class in the training file\r\n"
           "\r\n"
           "DATA is the data file's name without .dat. The partitions list their files and\r\n"
           "object counts in DATA.txt.\r\n";
}

std::string usageText()
{
    // This is shown before any session exists, so it goes to a console stream and not to the front
    // end.
    return "usage: peltrix.exe server [PORT] version|info|help\n"
           "       peltrix.exe server [PORT] tellme DATA\n"
           "       peltrix.exe server [PORT] DATA kfold K\n"
           "       peltrix.exe server [PORT] DATA loo\n"
           "       peltrix.exe server [PORT] DATA split RATE\n"
           "DATA is a file name without its extension (.dat); RATE lies from 0 to 1, e.g. 0.700.\n"
           "PORT is the front end's port on 127.0.0.1, 2702 when left out.\n";
}

} // namespace peltrix
