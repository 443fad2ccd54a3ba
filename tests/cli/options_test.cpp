/*
 * Tests TCommandLine::Parse against one fixed option table: where options and positionals may
 * appear, how repeated values are kept, and which inputs fail with a message or set the help flag.
 */
#include "app/cli/cli_options.h"

#include <gtest/gtest.h>

namespace brevanti::cli {
namespace {

// Each spec pairs an option name with whether it takes a value, as the errors for --port and
// --strict below require.
const std::vector<TOptionSpec> kSpecs = {{"--port", true}, {"--strict", false}, {"--out", true}};

TEST(CommandLine, OptionsMayStandAnywhereAndRepeat) {
    std::string error;
    // Both the spaced form and the "=" form of --port are used, and the "--" makes the argument
    // after it positional even though it starts with dashes.
    auto line = TCommandLine::Parse({"site.bpf", "--port", "/dev/pts/3", "DEV", "--strict", "--port=/dev/pts/4",
                                     "--out", "o.bpf", "--", "--not-an-option"},
                                    kSpecs, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->Positionals(), (std::vector<std::string>{"site.bpf", "DEV", "--not-an-option"}));
    EXPECT_EQ(line->Values("--port"), (std::vector<std::string>{"/dev/pts/3", "/dev/pts/4"}));
    // With two --port values given, Value yields the last one.
    EXPECT_EQ(line->Value("--port"), "/dev/pts/4");
    EXPECT_TRUE(line->Has("--strict"));
    EXPECT_EQ(line->Value("--out"), "o.bpf");
    EXPECT_FALSE(line->Has("--missing"));
    EXPECT_FALSE(line->HelpRequested());
}

TEST(CommandLine, ErrorsAndHelp) {
    struct Case {
        std::vector<std::string> Args;
        const char* Error; // empty: parses
        bool Help;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option: --bogus", false},
        {{"x", "--port"}, "--port needs a value", false},
        {{"--strict=yes"}, "--strict takes no value", false},
        {{"-h"}, "", true},
        {{"a", "--help", "b"}, "", true},
        {{"-"}, "", false}, // a lone dash is a positional (stdin by convention)
    };
    for (const auto& c : cases) {
        std::string error;
        auto line = TCommandLine::Parse(c.Args, kSpecs, error);
        EXPECT_EQ(error, c.Error) << c.Args.front();
        // An empty expected error means the case must parse, so only then is the help flag
        // checked.
        if (*c.Error == 0) {
            ASSERT_TRUE(line);
            EXPECT_EQ(line->HelpRequested(), c.Help) << c.Args.front();
        } else {
            EXPECT_FALSE(line);
        }
    }
}

} // namespace
} // namespace brevanti::cli
