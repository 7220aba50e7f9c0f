/*
 * Stores the command line before run() blocks in the event loop.
 */
#include "framework/app.hpp"
#include "lib.hpp"

int main(int argc, char** argv) {
    caisse::framework::remember_command_line(argc, argv);
    caisse::run();
    return 0;
}
