/*
 * Turns label text into styled runs and describes the labels' settings. parseRichText works in
 * three passes: it cuts the raw string into text and tag tokens, pairs the tags, then walks the
 * tokens with the tags in force, joining neighbouring text of equal style. RichText caches the
 * result; setText and clearText call textChanged, which marks the cache stale, so the next runs()
 * parses again. Tokens hold views into the raw string and indices into the token list, so both
 * must stay put until the runs are built.
 */
#include "platform/ui/UiText.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace eng {

// The parameter is never read; its type alone picks the overload for this enum. The names follow
// the order of the enumerators.
const std::vector<std::string>& enumNames(TextAlign*) {
  static const std::vector<std::string> n{"Left", "Center", "Right"};
  return n;
}

// A template on the concrete label, so UiText and RichText share one list of settings while each
// binds them to its own type.
template <class T>
void UiText::describeLabel(TypeBuilder<T>& t) {
  t.template setting<std::string>("text", &T::text_)
      .template setting<bool>("textNull", &T::textNull_)
      .template setting<Color>("color", &T::color)
      .template setting<float>("fontSize", &T::fontSize)
      .template setting<TextAlign>("align", &T::align)
      .template setting<bool>("bold", &T::bold)
      .template setting<Color>("outline", &T::outline)
      .template setting<Color>("shadow", &T::shadow);
  // Goes through setText, so a rich label also drops its cached runs.
  t.op("SetText", ArgKind::Text, [](T& label, const Arg& a) { label.setText(a.s); });
}

void UiText::describe(TypeBuilder<UiText>& t) { describeLabel(t); }

void UiText::setText(std::string_view text) {
  text_.assign(text);
  // Even an empty string counts as text here; only clearText makes the label null.
  textNull_ = false;
  textChanged();
}

void UiText::clearText() {
  text_.clear();
  textNull_ = true;
  textChanged();
}

// ---- rich text ----

namespace {

enum class TagKind { B, I, Color, Size };

struct Token {
  std::string_view raw;   // as written
  bool isTag = false;
  bool closing = false;
  TagKind kind = TagKind::B;
  Color color{1.f};
  float size = 0.f;
  long partner = -1;      // the matching open or close; -1: shown literally
};

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: a byte of 0x80 or above can be a negative char, which std::tolower does not
  // accept.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view unquote(std::string_view v) {
  // The length test keeps a single quote character from counting as both the opening and the
  // closing one.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

bool parseHexColor(std::string_view v, Color& out) {
  v = unquote(v);
  // The lengths include the '#', so the digits come in pairs and v[i + 1] below stays in range.
  // Six digits leave alpha at 1: "#ff8000" gives 1, 0.502, 0, 1.
  if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
  float ch[4] = {1.f, 1.f, 1.f, 1.f};
  for (size_t i = 1, k = 0; i < v.size(); i += 2, ++k) {
    int hi = hexDigit(v[i]), lo = hexDigit(v[i + 1]);
    if (hi < 0 || lo < 0) return false;
    ch[k] = float(hi * 16 + lo) / 255.f;
  }
  out = {ch[0], ch[1], ch[2], ch[3]};
  return true;
}

bool parseSize(std::string_view v, float& out) {
  v = unquote(v);
  float f = 0.f;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
  // The whole value must be a number, so "12px" fails because parsing stops at the 'p'. from_chars
  // also accepts "inf" and "nan", which isfinite turns away.
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(f) || f <= 0.f) return false;
  out = f;
  return true;
}

// Reads the inside of <...>; false for anything outside the tag set.
bool readTag(std::string_view body, Token& t) {
  // A false return may leave closing or kind already set. That does no harm, because isTag stays
  // false and the later passes look at it first.
  if (!body.empty() && body[0] == '/') {
    t.closing = true;
    body.remove_prefix(1);
    if (equalsNoCase(body, "b")) t.kind = TagKind::B;
    else if (equalsNoCase(body, "i")) t.kind = TagKind::I;
    else if (equalsNoCase(body, "color")) t.kind = TagKind::Color;
    else if (equalsNoCase(body, "size")) t.kind = TagKind::Size;
    else return false;
    return true;
  }
  if (equalsNoCase(body, "b")) t.kind = TagKind::B;
  else if (equalsNoCase(body, "i")) t.kind = TagKind::I;
  else if (body.size() > 6 && equalsNoCase(body.substr(0, 6), "color=")) {
    t.kind = TagKind::Color;
    return parseHexColor(body.substr(6), t.color);
  } else if (body.size() > 5 && equalsNoCase(body.substr(0, 5), "size=")) {
    t.kind = TagKind::Size;
    return parseSize(body.substr(5), t.size);
  } else {
    return false;
  }
  return true;
}

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t lt = s.find('<', i);
    if (lt == std::string_view::npos) {
      out.push_back({s.substr(i)});
      break;
    }
    if (lt > i) out.push_back({s.substr(i, lt - i)});
    size_t gt = s.find('>', lt + 1);
    // In "2 < 3 < 4>" the first '<' is at 2, the next at 6 and the '>' at 9, so the first cannot
    // open a tag and the scan resumes at 3.
    size_t nextLt = s.find('<', lt + 1);
    if (gt == std::string_view::npos || (nextLt != std::string_view::npos && nextLt < gt)) {
      // No tag starts here: the '<' is text.
      out.push_back({s.substr(lt, 1)});
      i = lt + 1;
      continue;
    }
    Token t{s.substr(lt, gt - lt + 1)};
    t.isTag = readTag(s.substr(lt + 1, gt - lt - 1), t);
    out.push_back(t);
    i = gt + 1;
  }
  return out;
}

// Pairs each close with the nearest open of its kind still open; tags left without a partner stay text.
void matchTags(std::vector<Token>& tokens) {
  std::vector<long> open;
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens[i];
    if (!t.isTag) continue;
    if (!t.closing) {
      open.push_back(long(i));
      continue;
    }
    for (size_t k = open.size(); k-- > 0;)
      if (tokens[size_t(open[k])].kind == t.kind) {
        t.partner = open[k];
        tokens[size_t(open[k])].partner = long(i);
        open.erase(open.begin() + long(k));
        break;
      }
  }
}

}  // namespace

std::vector<TextRun> parseRichText(std::string_view raw) {
  std::vector<Token> tokens = tokenize(raw);
  matchTags(tokens);
  std::vector<TextRun> runs;
  std::vector<size_t> active;  // open tags in force, oldest first
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.isTag && t.partner >= 0) {
      if (!t.closing) active.push_back(i);
      else std::erase(active, size_t(t.partner));
      continue;
    }
    if (t.raw.empty()) continue;
    TextRun style;
    // Applied oldest first so the innermost tag wins: size 40 inside size 20 gives 40, and 20
    // applies again once the inner tag closes.
    for (size_t a : active) {
      const Token& tag = tokens[a];
      switch (tag.kind) {
        case TagKind::B: style.bold = true; break;
        case TagKind::I: style.italic = true; break;
        case TagKind::Color: style.color = tag.color; break;
        case TagKind::Size: style.size = tag.size; break;
      }
    }
    // Rejoins text that the tokenizer split, such as a lone '<' or an unpartnered tag, with
    // neighbours of the same style.
    if (!runs.empty() && runs.back().bold == style.bold && runs.back().italic == style.italic &&
        runs.back().color == style.color && runs.back().size == style.size) {
      runs.back().text += t.raw;
    } else {
      style.text = std::string(t.raw);
      runs.push_back(std::move(style));
    }
  }
  return runs;
}

void RichText::describe(TypeBuilder<RichText>& t) { describeLabel(t); }

const std::vector<TextRun>& RichText::runs() const {
  // The reference returned is to the cache itself, so its contents change when runs() is next
  // called after a new text.
  if (!parsed_) {
    runs_ = textNull_ ? std::vector<TextRun>{} : parseRichText(text_);
    parsed_ = true;
  }
  return runs_;
}

std::string RichText::plainText() const {
  std::string out;
  for (auto& r : runs()) out += r.text;
  return out;
}

void WorldText::describe(TypeBuilder<WorldText>& t) {
  t.setting("text", &WorldText::text).setting("color", &WorldText::color).setting("size", &WorldText::size)
      .setting("bold", &WorldText::bold).setting("outline", &WorldText::outline).setting("fitWidth", &WorldText::fitWidth);
}

}  // namespace eng
