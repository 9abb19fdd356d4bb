/*
 * Lets the print-events command take over when the arguments ask for it, otherwise parses the
 * options and runs the game; bad options return 2 with the usage on stderr.
 */
#include "app/AppOptions.h"
#include "app/GameApp.h"
#include "app/PrintEventsCommand.h"
#include <cstdio>

int main(int argc, char** argv) {
    if (auto code = bramble::RunPrintEventsCommand(argc, argv))
        return *code;
    std::string error;
    auto options = bramble::ParseAppOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "bramblecrest: %s\n\n%s", error.c_str(), bramble::AppUsage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(bramble::AppUsage().c_str(), stdout);
        return 0;
    }
    return bramble::RunGame(*options);
}
