// Entry of preproc: three arguments list a cache file once; anything else serves the command
// protocol on the standard streams. The exit status is always 0.
#include <exception>
#include <iostream>

#include "command_loop.h"

int main(int argc, char** argv)
{
    try {
        if (argc == 4) {
            dumpCache(argv[2], argv[3], std::cout, std::cerr);
            return 0;
        }
        CommandLoop loop(std::cin, std::cout, std::cerr);
        loop.run();
    } catch (const ParserError& error) {
        std::cerr << ">>> Error: " << '\n' << error << std::endl;
    } catch (const std::exception& error) {
        std::cerr << ">>> Error: " << '\n' << error.what() << std::endl;
    }
    return 0;
}
