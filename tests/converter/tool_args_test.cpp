// The picture tools' command line: which arguments are inputs, which options take a value and
// how, and the one line a bad argument gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/tool_args.h"

namespace {

TEST(ToolArgs, OptionsValuesAndInputs) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> inputs;
    std::vector<std::string> taken;  // each option taken, as NAME=VALUE
    std::string err;
  } cases[] = {
      {{"a.png", "-"}, -1, {"a.png", "-"}, {}, ""},
      {{"--fit=cover", "--flag", "--out", "d", "--out=e"}, -1, {}, {"--fit=cover", "--flag=", "--out=d", "--out=e"}, ""},
      // After "--" everything is an input, even what looks like an option.
      {{"--", "-x.png", "--fit=cover"}, -1, {"-x.png", "--fit=cover"}, {}, ""},
      // A value only joined to an option that takes it so; none to one that takes none.
      {{"--fit", "cover"}, 2, {}, {}, "tool: unknown option '--fit' (see --help)\n"},
      {{"--flag=1"}, 2, {}, {}, "tool: unknown option '--flag=1' (see --help)\n"},
      {{"--fitness=1"}, 2, {}, {}, "tool: unknown option '--fitness=1' (see --help)\n"},
      {{"a.png", "--out"}, 2, {"a.png"}, {}, "tool: --out needs a directory (see --help)\n"},
      {{"--fit=zoom"}, 2, {}, {"--fit=zoom"}, "tool: --fit: not 'zoom' (see --help)\n"},
      {{"--help", "--bad"}, 0, {}, {}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> taken, inputs;
    auto take = [&taken](const char* name) {
      return [&taken, name](const std::string& v) {
        taken.push_back(std::string(name) + "=" + v);
        return v == "zoom" ? std::string(name) + ": not '" + v + "'" : std::string();
      };
    };
    converter::ToolLine line{"tool", [] { return std::string("usage\n"); },
                             {{"--flag", converter::ToolOption::none, take("--flag")},
                              {"--fit", converter::ToolOption::joined, take("--fit")},
                              {"--out", converter::ToolOption::joined_or_apart, take("--out"),
                               "--out needs a directory"}}};
    std::vector<std::string> args = {"tool"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int status = converter::parse_tool_line(line, int(argv.size()), argv.data(), &inputs);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    std::string shown = testing::PrintToString(c.args);
    EXPECT_EQ(status, c.status) << shown;
    EXPECT_EQ(inputs, c.inputs) << shown;
    EXPECT_EQ(taken, c.taken) << shown;
    EXPECT_EQ(err, c.err) << shown;
    EXPECT_EQ(out, c.status == 0 ? "usage\n" : "") << shown;
  }
}

}  // namespace
