// The subject gate on the campus level: labels, the side chosen, the swivel and the fade.
#include <cmath>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "course/SelectSubject.h"
#include "platform/tween/SceneTweenSet.h"
#include "platform/ui/UiText.h"
#include "platform/view/Material.h"
#include "player/PlayerController.h"

using namespace eng;

struct SelectSubjectTest : GameFixture {
  void SetUp() override {
    GameFixture::SetUp();
    // Level 11 is switched on by hand, and the frame after it lets the gate's start run, which
    // fills in the labels.
    at("Levels/Level11").setActive(true);
    frames(1);
  }
  const std::string base = "Levels/Level11/Subject";
  SelectSubject& gate() { return comp<SelectSubject>(base); }
  MeshRenderer& panel(const char* side) { return comp<MeshRenderer>(base + "/Platform/" + side + "/Panel"); }
  float yaw() {
    // Folds the angle so that turns either way compare by sign: 332 degrees reads as -28.
    float y = std::fmod(at(base + "/Platform").placement().localEulerDeg().y, 360.f);
    return y > 180.f ? y - 360.f : y;
  }
};

TEST_F(SelectSubjectTest, LabelsShowTheSubjectsAtStart) {
  EXPECT_EQ(comp<WorldText>(base + "/Platform/Right/Label").text, "Maths");
  EXPECT_EQ(comp<WorldText>(base + "/Platform/Left/Label").text, "Art");
}

TEST_F(SelectSubjectTest, RightFadesPanelZeroAnyOtherTextPanelOneAndBothHideEveryLabel) {
  struct Row {
    // The value is matched with its exact case: "right" is not "Right", so it fades the left panel
    // like any other text.
    const char* value;
    const char* faded;
    const char* kept;
    // The expected swivel is 28 degrees times this; 0 means the platform stays put.
    float yawSign;
  } rows[] = {{"Right", "Right", "Left", -1.f}, {"right", "Left", "Right", 0.f}, {"Left", "Left", "Right", 1.f}};
  for (auto& r : rows) {
    // A gate takes one choice only, so each row starts from a fresh setup; references must be
    // fetched after it.
    SetUp();
    PlayerController& pc = comp<PlayerController>("PlayerRoot/Player");
    float score = pc.PlayerScore, gems = comp<GameManager>("GameManager").totalGems();
    gate().TurnPlateForm(r.value);
    gate().TurnPlateForm(r.value == std::string("Right") ? "Left" : "Right");  // spent: ignored
    EXPECT_EQ(gate().direction, r.value);
    EXPECT_EQ(panel(r.faded).sharedMaterial(), &comp<Material>("Materials/SubjectFade")) << r.value;
    EXPECT_NE(panel(r.kept).sharedMaterial(), &comp<Material>("Materials/SubjectFade")) << r.value;
    EXPECT_FALSE(at(base + "/Platform/Right/Label").activeSelf());
    EXPECT_FALSE(at(base + "/Platform/Left/Label").activeSelf());
    seconds(1.1);
    EXPECT_NEAR(panel(r.faded).drawnMaterial().color.a, 0.f, 1e-4f) << r.value;
    EXPECT_EQ(panel(r.kept).drawnMaterial().color.a, 1.f);
    // The faded panel is only transparent, not switched off.
    EXPECT_TRUE(at(base + "/Platform/" + r.faded + "/Panel").activeSelf());
    // "right" names no swivel tween: nothing turns.
    if (r.yawSign == 0.f) EXPECT_NEAR(yaw(), 0.f, 1e-3f) << r.value;
    else EXPECT_NEAR(yaw(), 28.f * r.yawSign, 0.1f) << r.value;
    EXPECT_EQ(pc.PlayerScore, score);
    EXPECT_EQ(comp<GameManager>("GameManager").totalGems(), gems);
  }
}

TEST_F(SelectSubjectTest, RunningThroughTheRightVolumeChoosesRight) {
  SceneObject& player = at("PlayerRoot/Player");
  Vec3 gatePos = at(base).placement().position();
  // Starts 3 units short of the gate on the right side, so the next move enters the volume rather
  // than starting inside it.
  player.placement().setPosition(gatePos + Vec3(1.6f, 0.f, -3.f));
  frames(1, Time::kFixedStep);
  player.placement().setPosition(gatePos + Vec3(1.6f, 0.f, 0.f));
  frames(1, Time::kFixedStep);
  EXPECT_TRUE(gate().isPassoutFromGate);
  EXPECT_EQ(gate().direction, "Right");
}

TEST_F(SelectSubjectTest, TheOtherOperationsActInAnyStateAndTouchOnlyWhatTheyName) {
  // Uses up the gate's one choice first, so the calls below run on a gate that ignores further
  // choices.
  gate().TurnPlateForm("Right");
  // The banner's bounce restarts from its beginning, choice or no choice.
  SceneObject& banner = at(base + "/Banner");
  // The bounce must end at this scale: larger after 0.1 s, back at it after 0.6 s.
  Vec3 rest = banner.placement().localScale();
  gate().CurrentWindow(&comp<SceneTweenSet>(base + "/Banner"));
  seconds(0.1);
  EXPECT_GT(banner.placement().localScale().x, rest.x);
  seconds(0.5);
  EXPECT_NEAR(banner.placement().localScale().x, rest.x, 1e-4f);
  GameManager& gm = comp<GameManager>("GameManager");
  // Read beforehand, because the large mark must come on without changing whether the panel shows.
  bool panelShown = gm.questionPanel->activeSelf();
  gate().ShowQuestionMarkLarge();
  EXPECT_TRUE(gm.QuestionLargeMark->activeSelf());
  EXPECT_EQ(gm.questionPanel->activeSelf(), panelShown);
  // The full fade pairs panel i with material i and fades every set panel.
  gate().EffectControll();
  seconds(1.1);
  for (const char* side : {"Right", "Left"}) {
    // The right panel was already faded by the choice; the left one shows that the full fade ran.
    EXPECT_EQ(panel(side).sharedMaterial(), &comp<Material>("Materials/SubjectFade")) << side;
    EXPECT_NEAR(panel(side).drawnMaterial().color.a, 0.f, 1e-4f) << side;
  }
}
