/*
 * Turns the live scene into what the renderer draws: meshes, world texts and bursts in the
 * SceneFrame, and the overlay in the UiBatch. read() first settles the clock, camera, light and
 * fog, then walks the tree from the roots with visit(), which hands the world matrix, the nearest
 * animator and the fades down to the children. Objects with a UI rectangle go on to drawUi()
 * before their children, so tree order becomes drawing order. The walk relies on members that
 * read() fills in beforehand, such as the view matrices and the label fade, so that setup has to
 * stay ahead of it.
 */
#include "platform/render/SceneReader.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Engine.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/UiPainter.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/view/Animator.h"
#include "platform/view/Camera.h"
#include "platform/view/Material.h"
#include "platform/view/StepInterpolation.h"
#include "platform/view/ViewSystem.h"

namespace eng {

namespace {

constexpr float kTwoPi = 6.2831853f;

Shape shapeOf(MeshKind k) {
  switch (k) {
    case MeshKind::Box: return Shape::Box;
    case MeshKind::RoundedBox: return Shape::RoundedBox;
    case MeshKind::Sphere: return Shape::Sphere;
    case MeshKind::Capsule: return Shape::Capsule;
    case MeshKind::Cylinder: return Shape::Cylinder;
    case MeshKind::Plane: return Shape::Plane;
    case MeshKind::Gem: return Shape::Gem;
    case MeshKind::Cone: return Shape::Cone;
    case MeshKind::Pyramid: return Shape::Pyramid;
  }
  // Reached only by a value outside the cases above, which is drawn as a box.
  return Shape::Box;
}

// rfind from position 0 can match only at the very start, so the rest of a long string is not
// searched.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Looks at the object itself and everything below it. It does not ask whether an image is enabled
// or its object active, so a hidden image still keeps drawUi() from adding a default look.
bool hasImageIn(const SceneObject& o) {
  for (auto& c : o.components())
    if (dynamic_cast<const UiImage*>(c.get())) return true;
  for (auto* child : o.children())
    if (hasImageIn(*child)) return true;
  return false;
}

// A label's outline and shadow fade with it.
TextStyle labelStyle(const UiText& t, float size) {
  TextStyle s{size, t.align, TextVAlign::Middle, true, 1.f};
  // Only the alpha is scaled: an outline of alpha 0.8 on a label of alpha 0.5 is drawn at 0.4.
  s.outline = Color(Vec3(t.outline), t.outline.a * t.color.a);
  s.shadow = Color(Vec3(t.shadow), t.shadow.a * t.color.a);
  return s;
}

}  // namespace

Mat4 animatorPose(const std::string& state, float since, float t) {
  if (startsWith(state, "Walk")) {
    // A run: a bounce on every step and a little sway, leaning into the run.
    float step = std::sin(t * kTwoPi * 1.6f);
    // The absolute value gives two bounces for each swing of the sine: 1.6 swings a second make
    // 3.2 steps, each up to 0.09 high.
    Mat4 m = glm::translate(Mat4(1.f), Vec3(0.f, 0.09f * std::abs(step), 0.f));
    // The sway keeps the sign of the sine, so it leans to one side on one step and to the other on
    // the next.
    m = glm::rotate(m, glm::radians(3.f) * step, kVecForward);
    return glm::rotate(m, glm::radians(6.f), kVecRight);
  }
  if (state == "Happy") return glm::translate(Mat4(1.f), Vec3(0.f, 0.25f * std::abs(std::sin(t * kTwoPi * 1.2f)), 0.f));
  if (state == "Pushing") return glm::rotate(Mat4(1.f), glm::radians(15.f), kVecRight);
  if (state == "Attack") {
    // The shark's lunge: a quick dart forward and up, then back down (the animator returns to the run).
    float k = std::clamp(since / 0.6f, 0.f, 1.f);
    // Half a sine wave: 0 at the start, 1 at 0.3 s (0.25 up, 0.6 forward, tilted 18 degrees) and
    // back to 0 at 0.6 s. The clamp keeps it at rest from then on, even if the state lasts longer.
    float lunge = std::sin(k * 3.14159265f);
    return glm::rotate(glm::translate(Mat4(1.f), Vec3(0.f, 0.25f * lunge, 0.6f * lunge)), glm::radians(-18.f * lunge), kVecRight);
  }
  if (state == "Sleep") {
    // Worn out: it drops to sit on the road, leaning back a little (the legs stretch out by their own pose).
    float k = std::clamp(since / 0.35f, 0.f, 1.f);
    // Smoothstep, so the drop starts and stops without a jerk: a quarter of the way through the
    // time, k is about 0.16, and at half it is 0.5.
    k = k * k * (3.f - 2.f * k);
    return glm::rotate(glm::translate(Mat4(1.f), Vec3(0.f, -0.5f * k, 0.f)), glm::radians(-12.f * k), kVecRight);
  }
  if (state == "Dance") {
    // Turn round to the camera, then hop from foot to foot with a sway.
    float turn = std::clamp(since / 0.5f, 0.f, 1.f);
    turn = turn * turn * (3.f - 2.f * turn);
    // The hop waits for the half-second turn to finish and counts from that moment, so its sine
    // starts at 0 and the object does not jump off the ground.
    float hop = since > 0.5f ? std::abs(std::sin((since - 0.5f) * kTwoPi * 1.1f)) : 0.f;
    Mat4 m = glm::translate(Mat4(1.f), Vec3(0.f, 0.35f * hop, 0.f));
    m = glm::rotate(m, glm::radians(180.f * turn + 12.f * std::sin(t * kTwoPi * 0.55f)), kVecUp);
    return glm::rotate(m, glm::radians(8.f * std::sin(t * kTwoPi * 1.1f)), kVecForward);
  }
  if (state == "Sad") {
    // Turn round to the camera slowly and slump.
    float turn = std::clamp(since / 0.8f, 0.f, 1.f);
    turn = turn * turn * (3.f - 2.f * turn);
    Mat4 m = glm::translate(Mat4(1.f), Vec3(0.f, -0.08f * turn, 0.f));
    m = glm::rotate(m, glm::radians(180.f * turn), kVecUp);
    return glm::rotate(m, glm::radians(12.f * turn), kVecRight);
  }
  return Mat4(1.f);
}

// The pointers stored here belong to the caller and serve the helpers during this call. The frame
// is reused, so what a camera may leave unset has to be reset here too.
void SceneReader::read(Engine& engine, SceneFrame& frame, UiBatch& ui, const SceneObject* pressed) {
  engine_ = &engine;
  frame_ = &frame;
  ui_ = &ui;
  pressed_ = pressed;
  time_ = float(engine.time().gameTime);
  frame.clearItems();
  // Wrapped so moving surfaces keep their precision in a long session.
  frame.time = float(std::fmod(engine.time().gameTime, 3600.0));
  if (drawnTexts) drawnTexts->clear();
  if (drawnImages) drawnImages->clear();
  frame.fog = ViewSystem::of(engine).fog;
  Camera* cam = Camera::main(engine);
  // Without a camera there is no world to see; the overlay still draws.
  world_ = cam != nullptr;
  if (cam) {
    // The camera follows in fixed steps: drawn between its last two, so the view glides at any frame rate.
    Vec3 eye;
    Quat look;
    StepInterpolation::of(engine).drawPose(cam->object(), eye, look);
    // The camera's pose is its translation times its rotation, without scale. The view matrix is
    // the inverse of that.
    frame.camera.view = glm::inverse(glm::translate(Mat4(1.f), eye) * glm::mat4_cast(look));
    frame.camera.projection = cam->projectionMatrix();
    frame.camera.position = eye;
    frame.camera.background = cam->background;
    frame.camera.skyTop = cam->skyTop;
    // Back to the defaults first, or the light of an earlier camera would stay in the reused
    // frame. A sun or ambient colour with alpha 0 counts as not set and leaves the default.
    frame.light = LightSettings{};
    if (cam->sun.a > 0.f) frame.light.color = cam->sun;
    if (cam->ambient.a > 0.f) frame.light.ambient = cam->ambient;
    // Multiplied on the left, the offset is along the camera's own axes, whichever way it looks.
    // The camera position in the frame stays the unshaken one.
    if (auto* shake = cam->object().get<CameraShake>())
      frame.camera.view = glm::translate(Mat4(1.f), -shake->offset(time_)) * frame.camera.view;
  } else {
    frame.camera = CameraView{};
  }
  // Taken after the shake, so depths and label fades are measured in the same view that is drawn.
  view_ = frame.camera.view;
  viewProjection_ = frame.camera.projection * frame.camera.view;
  labelFade_ = cam ? cam->object().get<LabelFade>() : nullptr;
  for (SceneObject* root : engine.scene().roots()) visit(*root, Mat4(1.f));
  bursts_.clear();
  // The requests are taken even when there is no camera, but are then not passed on to the frame.
  BurstQueue::of(engine).take(bursts_);
  // The frame gets an age instead of a start time: a burst asked for at 10.0 and read at 10.25 is
  // 0.25 s old. A time ahead of the clock counts as age 0.
  for (const BurstRequest& b : bursts_)
    if (world_)
      frame.bursts.push_back({b.position, b.color, b.count, b.speed, b.lifetime, b.size, b.gravity, b.seed,
                              std::max(0.f, float(engine.time().gameTime - b.time)), b.confetti});
}

// The camera looks along its own +Z.
float SceneReader::depthOf(const Mat4& world) const { return (view_ * world[3]).z; }

// Components are handled in their stored order, and each pose multiplies the matrix so far, so a
// mesh listed before a pose component is drawn without that pose. The animator and fades are
// passed by value: changes reach the later components and the children, but not the siblings.
void SceneReader::visit(SceneObject& o, const Mat4& parentWorld, const Animator* animator, float fade, float labelFade) {
  if (!o.activeInScene() || o.destroyed()) return;
  // This asks the animator above, since the object's own has not been reached yet. Hiding the
  // object hides all that is under it.
  if (animator)
    if (auto* show = o.get<StateShow>(); show && show->enabled() && !show->shows(animator->state())) return;
  Mat4 world = parentWorld * o.placement().localMatrix();
  if (world_)
    if (auto* body = o.get<RigidBody>(); body && body->enabled() && !body->isKinematic && body->inWorld()) {
      // A dynamic body moves in fixed steps: drawn between its last two, its children with it.
      Vec3 at;
      Quat turn;
      StepInterpolation::of(*engine_).drawPose(o, at, turn);
      // The correction takes the body back to the origin, turns it by the difference in rotation
      // and puts it at the drawn position. Working on the whole matrix keeps its scale. A body now
      // at x = 5 but drawn at 4.9 shifts by -0.1.
      const Vec3 now = o.placement().position();
      const Quat nowTurn = o.placement().rotation();
      if (at != now || turn != nowTurn)
        world = glm::translate(Mat4(1.f), at) * glm::mat4_cast(turn * glm::inverse(nowTurn)) * glm::translate(Mat4(1.f), -now) * world;
    }
  bool ui = false;
  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* a = dynamic_cast<Animator*>(c.get())) {
      // From here on this animator replaces the one from above, for the later components and for
      // the children.
      world = world * animatorPose(a->state(), time_ - float(a->enteredAt()), time_);
      animator = a;
    } else if (auto* spin = dynamic_cast<Spin*>(c.get())) {
      world = world * spin->pose(time_);
    } else if (auto* flourish = dynamic_cast<Flourish*>(c.get())) {
      world = world * flourish->pose(time_);
    } else if (auto* glance = dynamic_cast<Glance*>(c.get())) {
      world = world * glance->pose(time_);
    } else if (auto* swing = dynamic_cast<LimbSwing*>(c.get())) {
      if (animator && startsWith(animator->state(), "Walk")) world = world * swing->pose(time_);
    } else if (auto* sp = dynamic_cast<StatePose*>(c.get())) {
      if (animator) world = world * sp->pose(*animator, time_);
    } else if (auto* pass = dynamic_cast<PassFade*>(c.get())) {
      if (world_) {
        // Fades multiply down the tree: 0.5 inside 0.5 leaves 0.25. The depth is that of the
        // matrix as posed so far.
        fade *= pass->alphaAt(depthOf(world));
        labelFade *= pass->labelAlphaAt(depthOf(world));
      }
    } else if (!world_) {
      // Without a camera this branch takes every component kind not handled above, so meshes and
      // world texts are passed over and only the overlay is noted.
      if (dynamic_cast<UiRect*>(c.get())) ui = true;
    } else if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
      MaterialProps m = mr->drawnMaterial();
      if (fade <= 0.f) continue;
      // A partly faded mesh must be marked transparent, or its lowered alpha would not be blended.
      if (fade < 1.f) {
        m.color.a *= fade;
        m.transparent = true;
      }
      frame_->meshes.push_back({shapeOf(mr->mesh), 0.1f, world, m.color, m.transparent, uint8_t(m.pattern)});
    } else if (auto* wt = dynamic_cast<WorldText*>(c.get())) {
      if (wt->text.empty()) continue;
      float a = fade * labelFade;
      if (labelFade_ && a > 0.01f) {
        // The sign's extent as drawn: about half a line's height per letter, no wider than it is fitted to.
        size_t letters = 0;
        // Counts UTF-8 characters, not bytes, by leaving out continuation bytes (binary 10xxxxxx):
        // a two-byte accented letter counts once.
        for (unsigned char ch : wt->text) letters += (ch & 0xC0) != 0x80;
        // Ten letters at size 1 give a half width of 2.75; a fit width of 4 then caps it at 2.
        float halfWidth = 0.275f * wt->size * float(letters);
        if (wt->fitWidth > 0.f) halfWidth = std::min(halfWidth, wt->fitWidth / 2);
        a *= labelFade_->alphaAt(depthOf(world)) * labelFade_->edgeAlphaAt(viewProjection_, world, halfWidth, wt->size / 2);
      }
      if (a <= 0.01f) continue;  // too faint to read: not drawn at all
      Color color = wt->color, outline = wt->outline;
      color.a *= a;
      outline.a *= a;
      frame_->texts.push_back({wt->text, world, wt->size, 0.f, color, TextAlign::Center, wt->bold ? FontFace::Bold : FontFace::Regular,
                               outline, wt->fitWidth});
    } else if (dynamic_cast<UiRect*>(c.get())) {
      ui = true;
    }
  }
  // Drawn once, after all components are seen and before the children, so a panel lies under what
  // it contains.
  if (ui) drawUi(o);
  // The overlay ignores the fade, so an object with a UI rectangle still passes its children on.
  // Meshes and world texts among them get a fade of 0 and drop out by themselves.
  if (fade <= 0.f && !ui) return;  // faded out whole: nothing under it is drawn
  for (SceneObject* child : o.children()) visit(*child, world, animator, fade, labelFade);
}

void SceneReader::noteText(const SceneObject& o, const std::string& text, const UiText& label) {
  // Has to follow the text call directly, since the batch remembers the ink of its last text only.
  // A width of 0 means no glyphs were drawn, and the label is not listed.
  if (!drawnTexts || ui_->lastInk().w <= 0.f) return;
  drawnTexts->push_back({o.path(), text, ui_->lastInk(), label.color, label.outline});
}

// Called only for an object on which visit() found a UiRect, which is why the pointer is used
// unchecked.
void SceneReader::drawUi(SceneObject& o) {
  auto* uiRect = o.get<UiRect>();
  PixelRect pr = uiRect->screenRect();
  Rect rect{pr.min.x, pr.min.y, pr.size().x, pr.size().y};
  // Text follows the object's scale: size 24 at scale 0.5 is laid out at 12. The absolute value
  // keeps the size positive on a mirrored object.
  float textScale = std::abs(o.placement().lossyScale().y);

  auto* button = o.get<Button>();
  auto* toggle = o.get<Toggle>();
  auto* slider = o.get<Slider>();
  ButtonState state = ButtonState::Normal;
  // Disabled wins over pressed, and a slider by itself has no pressed look.
  if ((button && !button->interactable) || (toggle && !toggle->interactable) || (slider && !slider->interactable))
    state = ButtonState::Disabled;
  else if (pressed_ == &o && (button || toggle))
    state = ButtonState::Pressed;
  auto tint = [&](const Color& c) { return buttonColor(ButtonLook{c}, state); };

  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    // Lists the image's own colour, before any pressed or disabled tint, and the full rectangle
    // even for a partly filled one.
    if (auto* im = dynamic_cast<UiImage*>(c.get()); im && drawnImages && im->color.a > 0.f)
      drawnImages->push_back({o.path(), im->sprite, rect, im->color});
    // Tested ahead of UiImage, so a component that is both is drawn as a fill.
    if (auto* f = dynamic_cast<FillImage*>(c.get())) {
      Color col = tint(f->color);
      switch (f->method) {
        case FillMethod::Horizontal: ui_->fillHorizontal(rect, f->fill(), col); break;
        case FillMethod::Vertical: ui_->fillVertical(rect, f->fill(), col); break;
        case FillMethod::Radial: ui_->fillRadial(rect, f->fill(), col); break;
      }
    } else if (auto* img = dynamic_cast<UiImage*>(c.get())) {
      // The rounded shape takes a quarter of its shorter side as radius, at most 36: a 200 by 80
      // panel gets 20, a 400 by 200 one gets 36 instead of 50.
      Color col = tint(img->color);
      // No sprite files yet: a few built-in shapes by name, anything else a plain rectangle.
      if (img->sprite.empty()) ui_->rect(rect, col);
      else if (img->sprite == "disc") ui_->disc(rect, col);
      else if (img->sprite == "rounded") ui_->roundedRect(rect, std::min(std::min(rect.w, rect.h) * 0.25f, 36.f), col);
      else if (const Vec4* uv = ui_->atlas().icon(img->sprite)) ui_->image(rect, *uv, col);
      else {
        // The list is kept between reads, so the warning names only the first object found with
        // that sprite.
        if (std::find(unknownSprites_.begin(), unknownSprites_.end(), img->sprite) == unknownSprites_.end()) {
          unknownSprites_.push_back(img->sprite);
          engine_->log().warning("renderer: no sprite '" + img->sprite + "' (at " + o.path() + "): drawn as a rectangle");
        }
        ui_->rect(rect, col);
      }
    } else if (auto* rt = dynamic_cast<RichText*>(c.get())) {
      // A RichText is also a UiText, so it has to be tested first or it would be drawn as a plain
      // label.
      if (!rt->hasText()) continue;
      runs_.clear();
      // The floor keeps the division below from dividing by zero when the label's font size is 0.
      float base = std::max(rt->fontSize, 1e-3f);
      for (const TextRun& r : rt->runs()) {
        // A run's own colour still takes the label's alpha, so the whole label fades together.
        Color col = r.color ? Color(Vec3(*r.color), r.color->a * rt->color.a) : rt->color;
        // A run's size becomes a factor of the label's: 48 in a label of 32 gives 1.5. The run
        // holds only a view of its text, which must stay alive until the text call below is done.
        runs_.push_back({r.text, col, r.size ? *r.size / base : 1.f, (r.bold || rt->bold) ? FontFace::Bold : FontFace::Regular, r.italic});
      }
      ui_->text(rect, runs_, labelStyle(*rt, rt->fontSize * textScale));
      noteText(o, rt->plainText(), *rt);
    } else if (auto* t = dynamic_cast<UiText*>(c.get())) {
      if (!t->hasText()) continue;
      LayoutRun run{t->text(), t->color, 1.f, t->bold ? FontFace::Bold : FontFace::Regular};
      ui_->text(rect, std::span<const LayoutRun>(&run, 1), labelStyle(*t, t->fontSize * textScale));
      noteText(o, t->text(), *t);
    }
  }
  // A slider or toggle the scene gave no images to still needs to be seen.
  if (slider && !hasImageIn(o)) {
    SliderLook look;
    if (state == ButtonState::Disabled) look.fill = look.fill * ButtonLook{}.disabledTint;
    drawSlider(*ui_, rect, slider->normalizedValue(), look);
  }
  if (toggle && !hasImageIn(o)) {
    ToggleLook look;
    // Both colours are tinted, so the pressed and disabled looks show whether the toggle is on or
    // off.
    look.on = tint(look.on);
    look.off = tint(look.off);
    drawToggle(*ui_, rect, toggle->isOn(), look);
  }
}

}  // namespace eng
