#include "CliJournal.h"
#include "Command.h"
#include "TransferCommon.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {
std::vector<CliCommand>& Registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

void PrintUsage(FILE* out) {
    std::fprintf(out, "usage: vantel-cli COMMAND [ARGS...]   (vantel-cli COMMAND --help for its options)\n");
    for (const CliCommand& c : Registry()) std::fprintf(out, "  %-6s %s\n", c.name, c.summary);
}

// The parser's message, in the words the commands have always used where
// they differ.
std::string UsageMessage(const CLI::ParseError& e) {
    const std::string text = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        // "NAME: 1 required TYPE missing": an option given last, without its value.
        const std::size_t colon = text.find(": ");
        if (colon != std::string::npos && text.size() > 8 && text.compare(text.size() - 8, 8, " missing") == 0)
            return "option " + text.substr(0, colon) + " needs a value";
    }
    return text;
}

int UsageError(const CliCommand& command, const std::string& message) {
    std::fprintf(stderr, "vantel-cli %s: %s\nusage: vantel-cli %s\n", command.name, message.c_str(), command.usage);
    return kExitUsage;
}

// One rule for every command; a command whose statuses mean more says so in
// its own help.
const char* const kFooter =
    "Exit status: 0 done, 1 usage or local error (a file or folder that does not exist\n"
    "or cannot be read or written, an unknown model, a port that fails), 2 refused (by a\n"
    "station), 3 time-out (a station did not answer), 4 differ (compare: the sets differ).";
}  // namespace

const std::vector<CliCommand>& CliCommands() { return Registry(); }

CliRegistrar::CliRegistrar(const CliCommand& command) { Registry().push_back(command); }

int main(int argc, char** argv) {
    vantel::cli::SetCommandLine(argc, argv);
    CLI::App app("vantel-cli: parameter files, model files and single codes of the stations on the line.",
                 "vantel-cli");
    app.set_version_flag("--version", std::string("vantel-cli ") + VANTEL_VERSION, "print the version and exit");
    app.require_subcommand(1);

    std::map<const CLI::App*, std::pair<const CliCommand*, CliAction>> actions;
    for (const CliCommand& c : Registry()) {
        CLI::App* sub = app.add_subcommand(c.name, c.summary);
        actions[sub] = {&c, c.setup(*sub)};
    }
    // Set after the subcommands: they would copy it and then get it twice.
    app.footer(kFooter);

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    // "help" and "help COMMAND" as well as the --help options.
    if (args[0] == "help") {
        args.erase(args.begin());
        args.push_back("--help");
    }

    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());  // the parser takes them last first
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version: on standard output
        const std::vector<CLI::App*> given = app.get_subcommands();
        if (!given.empty()) return UsageError(*actions.at(given.front()).first, UsageMessage(e));
        // Before any command word: the first word is the one not understood.
        std::fprintf(stderr, "vantel-cli: unknown %s \"%s\"\n", args[0].rfind('-', 0) == 0 ? "option" : "command",
                     args[0].c_str());
        PrintUsage(stderr);
        return kExitUsage;
    }

    const auto& [command, action] = actions.at(app.get_subcommands().front());
    try {
        const int status = action();
        // Every way a command ends in a time-out names the likely causes.
        if (status == kExitTimeOut) vantel::cli::TellNoAnswer(command->name);
        return status;
    } catch (const CliUsageError& e) {
        return UsageError(*command, e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantel-cli %s: %s\n", command->name, e.what());
        return kExitUsage;
    }
}
