/*
 * Walks a tool's command line once, left to right, handing each option's value to that option's
 * own callback and gathering the rest as inputs; the first bad argument ends it, after earlier
 * options have already taken effect.
 */
#include "converter/tool_args.h"

#include <cstdio>

#include "util/printable.h"

namespace converter {

int tool_usage_error(const char* tool, const std::string& what) {
  std::fprintf(stderr, "%s: %s (see --help)\n", tool, what.c_str());
  return 2;
}

int parse_tool_line(const ToolLine& line, int argc, char** argv, std::vector<std::string>* inputs) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(line.usage().c_str(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s (vgakit) %s\n", line.tool, VGAKIT_VERSION);
      return 0;
    }
    if (arg == "--") {
      for (++i; i < argc; ++i) inputs->push_back(argv[i]);
      break;
    }
    // A lone "-" is a single character and so counts as an input here, as does an empty argument.
    if (arg.size() < 2 || arg[0] != '-') {
      inputs->push_back(arg);
      continue;
    }
    const ToolOption* found = nullptr;
    std::string value;
    for (const ToolOption& option : line.options) {
      std::string name = option.name;
      if (arg == name && option.value != ToolOption::joined) {
        found = &option;
        if (option.value == ToolOption::joined_or_apart) {
          // The next argument is the value whatever it looks like: "--out --fit=cover" makes
          // "--fit=cover" the directory.
          if (i + 1 == argc) return tool_usage_error(line.tool, option.missing);
          value = argv[++i];
        }
        break;
      }
      // The "=" is part of the match, so "--fitting=x" does not pass for "--fit"; "--out=" does
      // match, with an empty value.
      if (option.value != ToolOption::none && arg.rfind(name + "=", 0) == 0) {
        found = &option;
        value = arg.substr(name.size() + 1);
        break;
      }
    }
    if (!found) return tool_usage_error(line.tool, "unknown option '" + util::escaped(arg) + "'");
    std::string wrong = found->take(value);
    if (!wrong.empty()) return tool_usage_error(line.tool, wrong);
  }
  return -1;
}

}  // namespace converter
