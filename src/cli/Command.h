#pragma once
// Commands of vantel-cli. Each command lives in its own source file and
// registers itself with a static CliRegistrar: its setup function declares the
// subcommand's options on the CLI11 subcommand it is given and returns the
// action that runs once the whole command line was parsed. New commands need
// no change to the dispatcher.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

// Exit statuses of every command.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;  // usage or local error
constexpr int kExitRefused = 2;
constexpr int kExitTimeOut = 3;
constexpr int kExitDiffer = 4;  // compare: the sets differ

using CliAction = std::function<int()>;

struct CliCommand {
    const char* name;     // the subcommand word
    const char* summary;  // its line in "vantel-cli --help"
    const char* usage;    // shown after "usage: vantel-cli " with a usage error (may span lines)
    CliAction (*setup)(CLI::App& command);
};

const std::vector<CliCommand>& CliCommands();

struct CliRegistrar {
    explicit CliRegistrar(const CliCommand& command);
};

// A usage error only an action can see (options that exclude each other,
// values checked against a file): reported like a parse error, with the
// command's usage line and exit status 1.
struct CliUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
