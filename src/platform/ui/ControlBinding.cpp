/*
 * Connects the controls on an object to the list in calls. On creation it adds a handler to the
 * Button, Toggle and Slider it finds there, and each handler runs the whole list, passing the new
 * state or value for a toggle or slider.
 */
#include "platform/ui/ControlBinding.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/Controls.h"

namespace eng {

void ControlBinding::describe(TypeBuilder<ControlBinding>& t) {
  t.setting("calls", &ControlBinding::calls);
  t.op("Fire", &ControlBinding::fire);
}

void ControlBinding::checkLoaded(LoadContext& ctx) {
  if (!object().get<Button>() && !object().get<Toggle>() && !object().get<Slider>())
    ctx.error("a ControlBinding needs a Button, Toggle or Slider on its object");
  BindingSet{}.check(calls, ctx);
}

void ControlBinding::onCreate() {
  // The handlers are stored in the controls, so they hold a Ref and resolve it at each call; when
  // it gives null, the handler does nothing.
  Ref<ControlBinding> self(this);
  if (auto* b = object().get<Button>())
    b->addClickHandler([self] {
      if (auto* c = self.get()) BindingSet::run(*c, c->calls);
    });
  if (auto* t = object().get<Toggle>())
    t->addChangeHandler([self](bool on) {
      Arg v = Arg::ofBool(on);
      if (auto* c = self.get()) BindingSet::run(*c, c->calls, &v);
    });
  if (auto* s = object().get<Slider>())
    s->addChangeHandler([self](float value) {
      Arg v = Arg::ofFloat(value);
      if (auto* c = self.get()) BindingSet::run(*c, c->calls, &v);
    });
}

}  // namespace eng
