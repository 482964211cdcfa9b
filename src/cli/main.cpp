#include "Command.h"

#include <cstdio>
#include <string>

namespace {
std::vector<CliCommand>& Registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

void PrintUsage(FILE* out) {
    std::fprintf(out, "usage: vantel-cli COMMAND [ARGS...]\n");
    for (const CliCommand& c : Registry()) std::fprintf(out, "  %s\n", c.usage);
}
}  // namespace

const std::vector<CliCommand>& CliCommands() { return Registry(); }

CliRegistrar::CliRegistrar(const CliCommand& command) { Registry().push_back(command); }

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 1;
    }
    const std::string word = argv[1];
    if (word == "help" || word == "--help" || word == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    for (const CliCommand& c : Registry()) {
        if (word == c.name) return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "vantel-cli: unknown command \"%s\"\n", word.c_str());
    PrintUsage(stderr);
    return 1;
}
