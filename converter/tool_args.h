// The command line of the picture tools (vgakit-picture, vgakit-filter): options as
// --name=VALUE, or --name VALUE for those that take their value apart; --help and --version;
// "--" ends the options; "-" (standard input) and anything not starting with '-' is an input.
// A bad argument is one line, "TOOL: what (see --help)", and status 2.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace converter {

struct ToolOption {
  enum Value { none, joined, joined_or_apart };
  const char* name;  // "--fit", "-o"
  Value value;
  // Takes the value (empty for `none`): an empty string, or what is wrong with it, e.g.
  // "--fit: expected contain, cover or stretch, not 'zoom'".
  std::function<std::string(const std::string& value)> take;
  // Said when a `joined_or_apart` option ends the line without its value.
  const char* missing = "";
};

struct ToolLine {
  const char* tool;                     // "vgakit-picture"
  std::function<std::string()> usage;   // what --help prints
  std::vector<ToolOption> options;
};

// -1 when the run goes on, with the inputs in `inputs`; else the status to end with (0
// after --help or --version, 2 after a bad argument, whose line it has printed).
int parse_tool_line(const ToolLine& line, int argc, char** argv, std::vector<std::string>* inputs);

// Prints "TOOL: what (see --help)" on standard error; 2.
int tool_usage_error(const char* tool, const std::string& what);

}  // namespace converter
