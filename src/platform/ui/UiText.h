// Labels: a plain UI label, a rich-text label (a small tag set parsed into runs) and text placed in the 3D scene.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/tween/AlphaTarget.h"

namespace eng {

enum class TextAlign { Left, Center, Right };
const std::vector<std::string>& enumNames(TextAlign*);

// A plain label. Its text can be null (no text at all), which is not the same as empty.
class UiText : public Component, public AlphaTarget {
 public:
  Color color{1.f};
  float fontSize = 36.f;  // pixels
  TextAlign align = TextAlign::Center;
  bool bold = false;
  // Drawn round and under the letters so they read on any background; transparent: none.
  Color outline{0.f, 0.f, 0.f, 0.f};
  Color shadow{0.f, 0.f, 0.f, 0.f};

  static void describe(TypeBuilder<UiText>& t);

  const std::string& text() const { return text_; }
  bool hasText() const { return !textNull_; }
  // Copied into the label's own text, which keeps its room: a new text no longer than the longest so far
  // takes no memory.
  void setText(std::string_view text);
  void clearText();  // null

  float tweenAlpha() const override { return color.a; }
  void setTweenAlpha(float a) override { color.a = a; }

 protected:
  template <class T>
  static void describeLabel(TypeBuilder<T>& t);
  virtual void textChanged() {}

  std::string text_;
  bool textNull_ = false;
};

// One stretch of rich text drawn in one style. Colour and size are absent where the label's own apply.
struct TextRun {
  std::string text;
  bool bold = false;
  bool italic = false;
  std::optional<Color> color;  // multiplied by the label's alpha when drawn
  std::optional<float> size;
  bool operator==(const TextRun&) const = default;
};

// Tags: <b>, <i>, <color=#rrggbb> or <color=#rrggbbaa>, <size=N> (pixels), each closed by its </...>. Tags may
// nest and cross. An unknown tag, or one with no partner, is shown as it was written.
std::vector<TextRun> parseRichText(std::string_view raw);

class RichText : public UiText {
 public:
  static void describe(TypeBuilder<RichText>& t);

  // The raw text (text()) stays as it was set; runs are parsed from it on first use.
  const std::vector<TextRun>& runs() const;
  std::string plainText() const;

 protected:
  void textChanged() override { parsed_ = false; }

 private:
  mutable std::vector<TextRun> runs_;
  mutable bool parsed_ = false;
};

// Text in the 3D scene, facing along its object's forward axis.
class WorldText : public Component {
 public:
  std::string text;
  Color color{1.f};
  float size = 1.f;  // height of a line in world units
  bool bold = false;
  Color outline{0.f, 0.f, 0.f, 0.f};
  float fitWidth = 0.f;  // world units; a longer line is drawn smaller so it fits (0: no limit)

  static void describe(TypeBuilder<WorldText>& t);
  void setText(std::string_view t) { text.assign(t); }  // keeps the text's room, as UiText does
};

}  // namespace eng
