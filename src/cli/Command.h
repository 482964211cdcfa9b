#pragma once
// Command registry of vantel-cli: each command lives in its own source file
// and registers itself with a static CliRegistrar, so commands can be added
// without touching the dispatcher.
#include <string>
#include <vector>

struct CliCommand {
    const char* name;   // first word on the command line
    const char* usage;  // one line shown by "vantel-cli help"
    // args: the words after the command word. Returns the exit status.
    int (*run)(const std::vector<std::string>& args);
};

const std::vector<CliCommand>& CliCommands();

struct CliRegistrar {
    explicit CliRegistrar(const CliCommand& command);
};
