/*
 * Turns script text into a checked list of commands, refusing the whole script at the first bad
 * line with an error of the form FILE:LINE: expected ... Text from disk goes through loadScript,
 * which vets and reads the file and hands it to parseScript; that splits each line into words and
 * matches the first word to a command. Operations and component types are looked up in the global
 * type registry while parsing, so the types a script names have to be registered before then.
 * Nothing is run here.
 */
#include "app/Script.h"

#include <cmath>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Options.h"
#include "platform/scene/TypeRegistry.h"

namespace app {

namespace {

// Splits on blanks; a double-quoted word may hold blanks and \" \\ escapes.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted, std::string& why) {
  size_t i = 0;
  // Each turn skips blanks, then takes one word. Carriage return counts as a blank, so lines
  // ending in CRLF parse the same as plain ones.
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    // A # starts a comment only where a word would begin: in `click a#b` it stays part of the
    // path.
    if (line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        // The backslash is dropped and the next character taken as it is, whatever it is, so \"
        // does not close the word. A backslash that ends the line is kept, but the word is then
        // unclosed and the line fails.
        if (c == '\\' && i < line.size()) w += line[i++];
        else if (c == '"') {
          closed = true;
          break;
        } else w += c;
      }
      if (!closed) {
        why = "a closing quote";
        return false;
      }
      words.push_back(w);
      // Kept in step with words, index for index, so the parser can tell "*" from a bare * and a
      // quoted argument from a plain one.
      quoted.push_back(true);
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
      words.push_back(w);
      quoted.push_back(false);
    }
  }
  return true;
}

// The names a key can have (the desktop window's names for the keys a script may press): a misspelt
// name would otherwise press nothing, silently.
bool knownKey(const std::string& k) {
  static const char* const named[] = {"escape", "space", "return", "tab", "backspace", "delete", "insert", "home", "end",
                                      "pageup", "pagedown", "left", "right", "up", "down"};
  if (k.size() == 1) return (k[0] >= 'a' && k[0] <= 'z') || (k[0] >= '0' && k[0] <= '9');
  // f1 to f12: the digits after the f are read as a number, so f12 passes while f0 and f13 do not.
  // A lone f was already accepted above as a letter.
  if (k.size() >= 2 && k.size() <= 3 && k[0] == 'f') {
    int n = std::atoi(k.c_str() + 1);
    return k.find_first_not_of("0123456789", 1) == std::string::npos && n >= 1 && n <= 12;
  }
  for (const char* n : named)
    if (k == n) return true;
  return false;
}

// True only when the whole word is one finite number: 12px leaves text after the number, and inf,
// nan or an overflowing 1e999 are not finite. Callers add their own range checks.
bool number(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

}  // namespace

bool parseScript(const std::string& file, const std::string& text, Script& out, std::string& error) {
  out.file = file;
  // Cleared first so that a reused Script does not keep old commands. After a failure it holds the
  // commands from the lines before the bad one.
  out.commands.clear();
  std::istringstream in(text);
  std::string line;
  int n = 0;
  auto fail = [&](const std::string& what) {
    error = file + ":" + std::to_string(n) + ": expected " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++n;
    std::vector<std::string> w;
    std::vector<bool> q;
    std::string why;
    if (!splitWords(line, w, q, why)) return fail(why);
    // A blank line or one with only a comment gives no words. It is skipped but still counted in
    // n, so messages and each command's line match the file.
    if (w.empty()) continue;
    ScriptCommand c{};
    c.line = n;
    const std::string& cmd = w[0];
    auto args = w.size() - 1;
    if (cmd == "wait") {
      if (args != 1 || !number(w[1], c.seconds) || c.seconds < 0 || c.seconds > 1e7) return fail("wait SECONDS (a number, 0 or more)");
      c.kind = ScriptCommand::Kind::Wait;
    } else if (cmd == "frames") {
      double f;
      // The upper bound is checked before the cast below, so the value always fits a long long.
      // 2.0 passes as whole; 2.5 does not.
      if (args != 1 || !number(w[1], f) || f < 0 || f != std::floor(f) || f > 1e9) return fail("frames N (a whole number, 0 or more)");
      c.kind = ScriptCommand::Kind::Frames;
      c.frames = static_cast<long long>(f);
    } else if (cmd == "pointer-down" || cmd == "pointer-move") {
      double x, y;
      if (args != 2 || !number(w[1], x) || !number(w[2], y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
        return fail(cmd + " X Y (pixels)");
      c.kind = cmd == "pointer-down" ? ScriptCommand::Kind::PointerDown : ScriptCommand::Kind::PointerMove;
      c.x = float(x);
      c.y = float(y);
    } else if (cmd == "pointer-up") {
      if (args != 0) return fail("pointer-up with nothing after it");
      c.kind = ScriptCommand::Kind::PointerUp;
    } else if (cmd == "key") {
      if (args != 1) return fail("key NAME");
      if (!knownKey(w[1]))
        return fail("a key name (a..z, 0..9, f1..f12, escape, space, return, tab, backspace, delete, insert, home, end, "
                    "pageup, pagedown, left, right, up, down), not " + shownInput(w[1]));
      c.kind = ScriptCommand::Kind::Key;
      c.path = w[1];
    } else if (cmd == "click") {
      if (args != 1) return fail("click PATH");
      c.kind = ScriptCommand::Kind::Click;
      c.path = w[1];
    } else if (cmd == "call") {
      if (args != 3 && args != 4) return fail("call PATH TYPE OPERATION [ARG]");
      c.kind = ScriptCommand::Kind::Call;
      c.path = w[1];
      c.type = w[2];
      c.operation = w[3];
      const eng::ComponentType* type = eng::TypeRegistry::global().find(c.type);
      if (!type) return fail("a component type, not " + shownInput(c.type));
      const eng::OperationDesc* op = type->findOperation(c.operation);
      if (!op) return fail("an operation of " + c.type + ", not " + shownInput(c.operation));
      // The quotes that splitWords removed are put back, since the checks below tell text from
      // other arguments by its first character. A quoted "5" therefore passes for a Text operation
      // and fails for an Int one, where a bare 5 does the opposite.
      if (args == 4) c.arg = q[4] ? "\"" + w[4] + "\"" : w[4];
      using K = eng::ArgKind;
      // Null when no argument was given: None requires that, and the other kinds test for it
      // before looking at the value.
      const std::string* a = c.arg ? &*c.arg : nullptr;
      double d;
      bool ok = true;
      switch (op->arg) {
        case K::None: ok = !a; break;
        case K::Bool: ok = a && (*a == "true" || *a == "false"); break;
        // A whole number in any notation strtod reads, so 1e3 passes, within 2147483647 either
        // side of zero.
        case K::Int: ok = a && number(*a, d) && d == std::floor(d) && std::fabs(d) <= 2147483647.0; break;
        case K::Float: ok = a && number(*a, d); break;
        case K::Text: ok = a && a->size() >= 2 && (*a)[0] == '"'; break;
        case K::Object:
        case K::Component: ok = a && a->size() >= 2 && (*a)[0] == '@'; break;
      }
      if (!ok) return fail(c.type + "." + c.operation + " to take " + eng::argKindName(op->arg) +
                           (op->arg == K::Object || op->arg == K::Component ? " written @path" : op->arg == K::Text ? " in double quotes" : ""));
    } else if (cmd == "inspect") {
      // The second half demands that a type be given exactly when the path is a bare *. So
      // `inspect *` and `inspect Canvas TYPE` both fail, while `inspect "*"` is taken as a path.
      // The count is tested first, so w[1] exists by the time it is read.
      if (args < 1 || args > 2 || (args == 2) != (w[1] == "*" && !q[1])) return fail("inspect PATH, or inspect * TYPE");
      c.kind = ScriptCommand::Kind::Inspect;
      c.path = w[1];
      if (args == 2) {
        c.type = w[2];
        if (!eng::TypeRegistry::global().find(c.type)) return fail("a component type, not " + shownInput(c.type));
      }
    } else if (cmd == "quit") {
      if (args != 0) return fail("quit with nothing after it");
      c.kind = ScriptCommand::Kind::Quit;
    } else {
      return fail("a command (wait, frames, pointer-down, pointer-move, pointer-up, key, click, call, inspect, quit), not " + shownInput(cmd));
    }
    out.commands.push_back(std::move(c));
  }
  return true;
}

bool loadScript(const std::string& file, Script& out, std::string& error) {
  // Only a regular file of a sensible size: /dev/zero would be read for ever, a FIFO would wait for a
  // writer, and a huge file would be held in memory several times over while it is parsed. Opened without
  // blocking and checked on the open file, so what is read is what was checked.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = shownInput(file) + ": cannot read the script: " + std::strerror(errno);
    return false;
  }
  struct stat st{};
  // From here a refusal is only noted in why, so that every outcome passes the one close below
  // before returning.
  std::string why;
  if (::fstat(fd, &st) != 0) why = std::string("cannot read the script: ") + std::strerror(errno);
  else if (S_ISDIR(st.st_mode)) why = "is a folder, not a script";
  else if (!S_ISREG(st.st_mode)) why = "is not a regular file, so not a script";
  else if (st.st_size > kMaxScriptBytes) why = "is larger than 4 MiB, too large for a script";
  std::string text;
  if (why.empty()) {
    text.resize(size_t(st.st_size));
    size_t got = 0;
    // A read may return fewer bytes than asked for, so it repeats until the size found by fstat is
    // filled or the file ends; an interrupted call is tried again. Bytes appended meanwhile are
    // not read, which keeps the text within the size limit.
    while (got < text.size()) {
      ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    text.resize(got);  // a file that shrank while read is read as it now is
  }
  ::close(fd);
  if (!why.empty()) {
    error = shownInput(file) + ": " + why;
    return false;
  }
  return parseScript(file, text, out, error);
}

}  // namespace app
