#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// One reading of a command's arguments for every command of brevanti-cli: options may stand before, between or
// after the positional arguments ("--" ends the options), "-h" is "--help", and anything wrong is a usage error.
namespace brevanti::cli {

struct TOptionSpec {
    std::string Name;        // with its dashes: "--port"
    bool TakesValue = false; // "--port PATH" or "--port=PATH"
};

class TCommandLine {
public:
    // Returns nothing (after putting the reason into error) when an option is unknown or its value is missing.
    static std::optional<TCommandLine> Parse(const std::vector<std::string>& args,
                                             const std::vector<TOptionSpec>& options, std::string& error);

    bool HelpRequested() const { return fHelp; }
    bool Has(const std::string& name) const { return fValues.count(name) != 0; }
    // The last value given (options given twice take the last), or nothing.
    std::optional<std::string> Value(const std::string& name) const;
    // Every value in the order given, for repeatable options such as --port.
    std::vector<std::string> Values(const std::string& name) const;
    const std::vector<std::string>& Positionals() const { return fPositionals; }

private:
    bool fHelp = false;
    std::map<std::string, std::vector<std::string>> fValues; // flags hold one empty value per occurrence
    std::vector<std::string> fPositionals;
};

// The convention for a command's usage: "--help" prints it on stdout (exit 0); a usage error prints the reason
// and the usage on stderr (exit 2).
int PrintHelp(const char* usage);
int UsageError(const std::string& reason, const char* usage);

} // namespace brevanti::cli
