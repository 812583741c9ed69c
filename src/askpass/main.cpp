/*
 * Answers one git credential prompt through run; when that throws an AskpassError, main prints the
 * described error line and exits with 1 instead of 0.
 */
#include "askpass/Askpass.h"

#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace tessarine::askpass;
    try {
        run(argc, argv, AskpassEnvironment::fromProcess(), STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
    } catch (const AskpassError& error) {
        std::string line(kProgramName);
        line += " error: ";
        line += error.errorDescription();
        line += '\n';
        writeAll(STDERR_FILENO, line);
        return 1;
    }
    return 0;
}
