/*
 * Parses a command's arguments against a list of option specs into a help flag, values per option
 * and positional words, and prints help and usage errors with their exit codes. Parse fills the
 * value map once; Has, Value and Values only read it.
 */
#include "app/cli/cli_options.h"

#include <algorithm>
#include <iostream>

namespace brevanti::cli {

std::optional<TCommandLine> TCommandLine::Parse(const std::vector<std::string>& args,
                                                const std::vector<TOptionSpec>& options, std::string& error) {
    TCommandLine line;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and any word that does not start with '-' are positional, as is every
        // argument after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.fPositionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Help is recognised before the spec list is searched, so it works for every command even
        // when the spec list is empty.
        if (arg == "-h" || arg == "--help") {
            line.fHelp = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // Only a double-dash option splits at '='. "-x=1" is looked up whole and so is unknown
        // unless a spec has exactly that name.
        if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        auto option =
            std::find_if(options.begin(), options.end(), [&](const TOptionSpec& o) { return o.Name == name; });
        if (option == options.end()) {
            error = "unknown option: " + arg;
            return std::nullopt;
        }
        if (!option->TakesValue) {
            if (inlineValue) {
                error = name + " takes no value";
                return std::nullopt;
            }
            // A flag stores one empty string per occurrence, so Has is true and Value returns "",
            // not nothing.
            line.fValues[name].emplace_back();
        } else if (inlineValue) {
            line.fValues[name].push_back(*inlineValue);
        } else if (i + 1 < args.size()) {
            // The next argument is taken as the value even when it starts with '-': "--port
            // --ping" makes "--ping" the port.
            line.fValues[name].push_back(args[++i]);
        } else {
            error = name + " needs a value";
            return std::nullopt;
        }
    }
    return line;
}

std::optional<std::string> TCommandLine::Value(const std::string& name) const {
    auto it = fValues.find(name);
    if (it == fValues.end() || it->second.empty())
        return std::nullopt;
    // When an option is given twice, the last value wins.
    return it->second.back();
}

std::vector<std::string> TCommandLine::Values(const std::string& name) const {
    auto it = fValues.find(name);
    return it == fValues.end() ? std::vector<std::string>{} : it->second;
}

int PrintHelp(const char* usage) {
    std::cout << usage;
    return 0;
}

int UsageError(const std::string& reason, const char* usage) {
    std::cerr << reason << "\n" << usage;
    // Exit code 2 marks a usage error, as distinct from the 1 that commands return when the work
    // itself fails.
    return 2;
}

} // namespace brevanti::cli
