// Scripted input for headless runs: one command a line, '#' comments.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace app {

struct ScriptCommand {
  enum class Kind { Wait, Frames, PointerDown, PointerMove, PointerUp, Key, Click, Call, Inspect, Quit };
  Kind kind;
  int line = 0;
  double seconds = 0;
  long long frames = 0;
  float x = 0, y = 0;
  std::string path;       // key name, click path, call path ("*" for the first live component)
  std::string type;       // call, inspect *: component type
  std::string operation;  // call: operation
  std::optional<std::string> arg;  // call: raw argument (true/false, number, "text", @path)
};

struct Script {
  std::string file;
  std::vector<ScriptCommand> commands;
};

// Parses a script; on the first bad line returns false with "FILE:LINE: what was expected".
bool parseScript(const std::string& file, const std::string& text, Script& out, std::string& error);
// Reads a script file: a regular file of at most kMaxScriptBytes, else false with a message.
inline constexpr long long kMaxScriptBytes = 4ll << 20;
bool loadScript(const std::string& file, Script& out, std::string& error);

}  // namespace app
