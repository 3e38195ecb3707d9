/*
 * Checks the script parser, the option parser and a whole headless session inside the test
 * process, without starting the runner. Both parsers return false and fill an error text on bad
 * input, and the tables look for a part of that text. The session test puts the pieces together:
 * options open a session, a parsed script steers it, and the trace file it leaves is read back.
 * Component types must be registered before a script that names them is parsed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Options.h"
#include "app/Script.h"
#include "app/Session.h"
#include "platform/engine/EngineRegistration.h"

namespace {

TEST(Script, ParsesEveryCommand) {
  // `call` and `inspect *` lines are checked against the registered component types while parsing;
  // without this, TriggerBinding would be refused as unknown.
  eng::registerEngineTypes();
  app::Script s;
  std::string err;
  const char* text =
      "# a comment\n"
      "wait 1.5\n"
      "frames 3   # trailing comment\n"
      "pointer-down 100 200\n"
      "pointer-move 120.5 200\n"
      "pointer-up\n"
      "key a\n"
      "click UI/Menu/Play\n"
      "call * TriggerBinding Fire\n"
      "\n"
      "inspect \"Glass splinter 3\"\n"
      "inspect * TriggerBinding\n"
      "quit\n";
  ASSERT_TRUE(app::parseScript("s.txt", text, s, err)) << err;
  // The text has 13 lines; the comment line and the blank one yield no command, which leaves 11.
  ASSERT_EQ(s.commands.size(), 11u);
  // Quotes keep a name with spaces together as one path, and the quotes themselves are dropped.
  EXPECT_EQ(s.commands[8].path, "Glass splinter 3");
  EXPECT_EQ(s.commands[9].path, "*");
  EXPECT_EQ(s.commands[9].type, "TriggerBinding");
  EXPECT_DOUBLE_EQ(s.commands[0].seconds, 1.5);
  EXPECT_EQ(s.commands[1].frames, 3);
  EXPECT_FLOAT_EQ(s.commands[3].x, 120.5f);
  EXPECT_EQ(s.commands[6].path, "UI/Menu/Play");
  EXPECT_EQ(s.commands[7].type, "TriggerBinding");
  EXPECT_EQ(s.commands[10].line, 13);
}

TEST(Script, BadLinesNameFileLineAndExpectation) {
  eng::registerEngineTypes();
  struct Row {
    const char* text;
    const char* expect;
  } rows[] = {
      {"wait\n", "s.txt:1: expected wait SECONDS"},
      {"wait -1\n", "s.txt:1: expected wait SECONDS"},
      {"\nframes 1.5\n", "s.txt:2: expected frames N"},
      {"pointer-down 1\n", "s.txt:1: expected pointer-down X Y"},
      {"pointer-up now\n", "expected pointer-up with nothing after it"},
      {"jump\n", "expected a command"},
      {"call * Nope Fire\n", "expected a component type, not \"Nope\""},
      {"call * TriggerBinding Fly\n", "expected an operation of TriggerBinding, not \"Fly\""},
      {"call * TriggerBinding Fire 3\n", "expected TriggerBinding.Fire to take no argument"},
      {"click \"UI/unclosed\n", "expected a closing quote"},
      {"inspect\n", "expected inspect PATH, or inspect * TYPE"},
      {"inspect A B\n", "expected inspect PATH, or inspect * TYPE"},
      {"inspect *\n", "expected inspect PATH, or inspect * TYPE"},
      {"inspect * Nope\n", "expected a component type, not \"Nope\""},
      {"key escpae\n", "s.txt:1: expected a key name (a..z, 0..9, f1..f12, escape"},
      {"key f13\n", "not \"f13\""},
      {"jump\x01\x1b[2J\n", "not \"jump\\x01\\x1b[2J\""},  // control bytes are shown, not sent to the terminal
  };
  // Each row gets a fresh script and error text, so no message can be left over from the row
  // before.
  for (auto& r : rows) {
    app::Script s;
    std::string err;
    EXPECT_FALSE(app::parseScript("s.txt", r.text, s, err)) << r.text;
    EXPECT_NE(err.find(r.expect), std::string::npos) << err << "\n  wanted: " << r.expect;
  }
}

TEST(Options, RejectsBadValuesWithAMessage) {
  struct Row {
    // Unlike main's argv, these lists have no null pointer after the last entry, so the parser
    // must stop by the count. The rows ending in --seed, --pref and --validate test just that: an
    // option whose value is missing.
    std::vector<const char*> args;
    const char* expect;
  } rows[] = {
      {{"runner", "--fps", "0"}, "--fps needs"},
      {{"runner", "--seed"}, "--seed needs"},
      {{"runner", "--screen", "720by1560"}, "--screen needs WxH"},
      {{"runner", "--autopilot", "maybe"}, "--autopilot needs win or lose"},
      {{"runner", "--frobnicate"}, "unknown option"},
      {{"runner", "--pref", "totalGems"}, "--pref needs KEY=VALUE"},
      {{"runner", "--pref"}, "--pref needs"},
      {{"runner", "--validate"}, "--validate needs"},
      {{"runner", "--screen", "8x8"}, "each side from 16 to 16384"},
      {{"runner", "--levels", "0"}, "--levels needs a whole number from 1 to 100000"},
      {{"runner", "--seconds", "1e9"}, "--seconds needs a number from 0 to 10000000"},
      {{"runner", "--profile", ""}, "--profile needs a folder, not an empty text"},
      {{"runner", "--\n\x07xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
       "unknown option \"--\\n\\x07xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" (32 more bytes)"},
  };
  for (auto& r : rows) {
    app::Options o;
    std::string err;
    EXPECT_FALSE(app::parseOptions(int(r.args.size()), const_cast<char**>(r.args.data()), o, err));
    EXPECT_NE(err.find(r.expect), std::string::npos) << err;
    // Keeps the message short even for the last row, whose overlong option is cut and followed by
    // the number of bytes left out.
    EXPECT_LT(err.size(), 200u) << err;
  }
}

// Plays one fixed script for 120 frames and returns the trace as text, or an empty string when the
// session does not open. The file name depends only on the seed, so a second call with the same
// seed writes to the same path; the first text is already in memory by then.
std::string runTrace(const std::string& dir, uint64_t seed) {
  app::Options o;
  o.headless = true;
  o.seed = seed;
  o.frames = 120;
  o.clock = "2026-12-23T10:00:00+01:00";  // the profile's time stamps are in the trace
  o.trace = dir + "/trace-" + std::to_string(seed) + ".jsonl";
  o.profile = dir;
  std::string err;
  auto session = app::Session::open(o, err);
  EXPECT_TRUE(session) << err;
  // EXPECT_TRUE records the failure but goes on, so this return keeps the null session from being
  // used.
  if (!session) return {};
  app::Script script;
  EXPECT_TRUE(app::parseScript("det.txt", "wait 0.5\npointer-down 300 400\nwait 0.5\npointer-up\n", script, err)) << err;
  session->runHeadless(&script);
  // Ends the session before the file is opened, so anything it writes or flushes on closing is in
  // the text.
  session.reset();
  std::ifstream in(o.trace);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Session, SameSeedAndScriptGiveTheSameTraceByteForByte) {
  auto dir = std::filesystem::temp_directory_path() / ("session-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string a = runTrace(dir.string(), 5);
  std::string b = runTrace(dir.string(), 5);
  // Two failed runs would both return an empty text and compare equal, so this must be checked as
  // well.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  // Shows that the traces reach the session's end and do not merely agree on a cut-off beginning.
  EXPECT_NE(a.find("\"event\":\"quit\""), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
