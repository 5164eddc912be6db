// A tool that does its work at once: it connects to the port on its command line, writes the
// files that KOVA or PELTRIX would write, empty of any learning, ends its text and exits once
// the front end has closed, as the bundled tools do. Installed as kova.exe and peltrix.exe, it
// leaves the executor's own cost per unit to be measured.
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void writeFile(const std::string &path, const char *text)
{
    if (std::FILE *file = std::fopen(path.c_str(), "wb")) {
        std::fputs(text, file);
        std::fclose(file);
    }
}

void connectTo(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        // The front end takes a connection only from a tool that is still there to be traced.
        ::shutdown(socket, SHUT_WR);
        timeval limit{10, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char drained[256];
        while (::read(socket, drained, sizeof drained) > 0) {
        }
    }
    ::close(socket);
}

} // namespace

int main(int argc, char *argv[])
{
    // server PORT learn STEM | server PORT recognum TEST RULES | server PORT BASE kfold K
    if (argc < 5)
        return 2;
    const std::string command = argv[3];
    if (command == "learn") {
        writeFile(std::string(argv[4]) + ".out", "End of the learning process\r\n");
        writeFile(std::string(argv[4]) + ".rul", "c(X)=.a\r\n :- true.\r\n");
    } else if (command == "recognum" && argc > 5) {
        writeFile(std::string(argv[4]) + ".rec",
                  "Accuracy for c(X): 50.00 % (1 of 2 objects)\r\nEnd of recognition process\r\n");
    } else if (argc > 5 && std::string(argv[4]) == "kfold") {
        const int folds = std::atoi(argv[5]);
        for (int fold = 1; fold <= folds; ++fold) {
            const std::string stem = command + "_fold" + std::to_string(fold);
            writeFile(stem + "_train.dat", "object(a).\r\nobject(b).\r\n");
            writeFile(stem + "_test.dat", "object(c).\r\n");
        }
    }
    connectTo(std::atoi(argv[2]));
    return 0;
}
