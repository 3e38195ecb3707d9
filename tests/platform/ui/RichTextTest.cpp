/*
 * Checks the rich text parser with a table of raw strings and the styled runs each must give. A
 * row passes only if the whole run list matches, so split points, flags, colour and size all
 * count. Paired, readable tags become styles, while unknown, unpaired or malformed ones stay in
 * the text as typed.
 */
#include <gtest/gtest.h>

#include "platform/ui/UiText.h"

using namespace eng;

namespace {

// The defaults describe an unstyled run. Colour and size are left empty, which is different from
// being set to some usual value.
TextRun run(std::string text, bool b = false, bool i = false, std::optional<Color> c = std::nullopt,
            std::optional<float> size = std::nullopt) {
  return {std::move(text), b, i, c, size};
}

TEST(RichTextParse, TagsBecomeRunsAndAnythingElseIsShownAsWritten) {
  const Color red{1, 0, 0, 1};
  // The hex pair 80 is 128, hence an alpha of 128/255, about 0.502.
  const Color halfGreen{0, 1, 0, 128.f / 255.f};
  struct Row {
    const char* raw;
    std::vector<TextRun> runs;
  } rows[] = {
      {"", {}},
      {"Level : 3", {run("Level : 3")}},
      {"<b>35</b>%", {run("35", true), run("%")}},
      {"<B>x</B>", {run("x", true)}},
      {"<b>a<i>b</i></b>c", {run("a", true), run("b", true, true), run("c")}},
      {"<b>a<i>b</b>c</i>", {run("a", true), run("b", true, true), run("c", false, true)}},  // crossing pairs
      {"<color=#ff0000>red</color>", {run("red", false, false, red)}},
      {"<color=\"#00FF0080\">g</color>", {run("g", false, false, halfGreen)}},
      {"<color=#ff0000>a<color=#00ff0080>b</color>c</color>", {run("a", false, false, red), run("b", false, false, halfGreen), run("c", false, false, red)}},
      {"<size=48>+5</size>", {run("+5", false, false, std::nullopt, 48.f)}},
      {"<u>x</u>", {run("<u>x</u>")}},                   // unknown tag
      {"<color=red>x</color>", {run("<color=red>x</color>")}},  // not a colour we read
      {"<size=-3>x</size>", {run("<size=-3>x</size>")}},
      {"<b>open", {run("<b>open")}},                     // never closed
      {"close</b>", {run("close</b>")}},                 // never opened
      {"<b>a</i></b>", {run("a</i>", true)}},
      {"1 < 2 > 0", {run("1 < 2 > 0")}},
      {"a <<b>b</b>", {run("a <"), run("b", true)}},
      {"<", {run("<")}},
      {"<>", {run("<>")}},
  };
  // The raw string is printed on a mismatch because the rows have no other label.
  for (auto& r : rows) EXPECT_EQ(parseRichText(r.raw), r.runs) << r.raw;
}

}  // namespace
