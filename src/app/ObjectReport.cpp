#include "app/ObjectReport.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/SettingsJson.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/ui/UiText.h"

namespace app {

eng::Trace::Fields inspectFields(const eng::SceneObject* o, const std::string& asked) {
  using J = eng::Trace::Fields;
  J f = J::object();
  const bool found = o && !o->destroyed();
  f["path"] = found ? o->path() : asked;
  f["found"] = found;
  if (!found) return f;
  f["active"] = o->activeInScene();
  const eng::Vec3 p = o->placement().position();
  f["position"] = J::array({eng::floatJson(p.x), eng::floatJson(p.y), eng::floatJson(p.z)});
  // The first text the object shows: a UI label (rich text as read, without its tags) or world text.
  for (const auto& c : o->components()) {
    if (auto* rich = dynamic_cast<const eng::RichText*>(c.get())) f["text"] = rich->plainText();
    else if (auto* label = dynamic_cast<const eng::UiText*>(c.get())) f["text"] = label->text();
    else if (auto* world = dynamic_cast<const eng::WorldText*>(c.get())) f["text"] = world->text;
    if (f.contains("text")) break;
  }
  J comps = J::object();
  for (const auto& c : o->components()) {
    std::string key = c->typeName();
    // A second component of one type on the same object is told apart by its place.
    for (int n = 2; comps.contains(key); ++n) key = c->typeName() + "#" + std::to_string(n);
    comps[key] = eng::settingsJson(*c);
  }
  f["components"] = std::move(comps);
  return f;
}

}  // namespace app
