/*
 * Runs the player component inside the fixture's scene and checks what its calls do to the HUD
 * meter, haptics, outfits, animator triggers and spawned objects. Objects are found by their scene
 * paths, so renaming one in the scene breaks these tests. Effects due at once are checked straight
 * after the call, while timed ones need frames or seconds to advance the engine first.
 */
#include <nlohmann/json.hpp>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/scene/FaultBoundary.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/services/Haptics.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "platform/view/Animator.h"
#include "player/PlayerController.h"

using namespace eng;

struct PlayerControllerTest : GameFixture {
  PlayerController& pc() { return comp<PlayerController>("PlayerRoot/Player"); }
  FillImage& red() { return comp<FillImage>("Canvas/HUD/Meter/Red"); }
  FillImage& green() { return comp<FillImage>("Canvas/HUD/Meter/Green"); }
  std::string scoreText() { return comp<UiText>("Canvas/HUD/Meter/ScoreValue").text(); }
};

TEST_F(PlayerControllerTest, ScoreIsClampedAndTheBarShowsItsWholePart) {
  // The run begins at 10, not 0; the green fill test below counts on this for its 10 -> 50.
  EXPECT_EQ(pc().PlayerScore, 10.f);
  EXPECT_EQ(scoreText(), "10 %");
  struct Row {
    float start, add, expect;
    const char* text;
  } rows[] = {{3, -5, 0, "0 %"}, {95, 30, 100, "100 %"}, {10, 2.5f, 12.5f, "12 %"}, {50, 0, 50, "50 %"}};
  // PlayerScore is set directly so each row stands alone. 3 - 5 clamps to 0 and 95 + 30 to 100,
  // while 12.5 keeps its fraction in the score but shows as "12 %" with a fill of 0.12.
  for (auto& r : rows) {
    pc().PlayerScore = r.start;
    pc().PickItems(r.add);
    EXPECT_EQ(pc().PlayerScore, r.expect);
    EXPECT_EQ(scoreText(), r.text);
    EXPECT_FLOAT_EQ(red().fill(), std::floor(r.expect) / 100.f);
  }
}

TEST_F(PlayerControllerTest, GreenFillCountsToTheScoreInFourTenthsOfASecond) {
  pc().PassoutFromGate(40);  // 10 -> 50
  EXPECT_FLOAT_EQ(red().fill(), 0.5f);
  frames(12);  // 0.2 s: halfway, in whole steps
  EXPECT_GT(green().fill(), 0.2f);
  EXPECT_LT(green().fill(), 0.5f);
  // 26 frames in all, about 0.43 s, just past the four tenths the count takes.
  frames(14);
  EXPECT_FLOAT_EQ(green().fill(), 0.5f);
}

TEST_F(PlayerControllerTest, PickItemsPulsesTwiceUnderVibrationAndGatesNever) {
  auto& haptics = engine->haptics();
  haptics.clearRequests();
  pc().PassoutFromGate(5);
  EXPECT_EQ(haptics.requests().size(), 0u);
  // Adding nothing still pulses: the haptics follow the call, not a change of score.
  pc().PickItems(0);
  EXPECT_EQ(haptics.requests().size(), 2u);  // two requests per VibrationMobile
  comp<GameManager>("GameManager").set_vibration(false);
  pc().PickItems(1);
  // The list was not cleared, so a total still at 2 means the switched-off call added none.
  EXPECT_EQ(haptics.requests().size(), 2u);
}

TEST_F(PlayerControllerTest, StageMechanicsPickOutfitsCapAndWalkTrigger) {
  auto& p = pc();
  p.StageChange(4, false);
  EXPECT_TRUE(at("PlayerRoot/Player/Model/Outfits/Dress4").activeSelf());
  EXPECT_FALSE(at("PlayerRoot/Player/Model/Outfits/Dress0").activeSelf());
  EXPECT_TRUE(at("PlayerRoot/Player/Model/Cap").activeSelf());
  EXPECT_FALSE(at("PlayerRoot/Player/StageEffect").activeSelf());
  p.StageChange(5, true);
  EXPECT_FALSE(at("PlayerRoot/Player/Model/Cap").activeSelf());
  EXPECT_TRUE(at("PlayerRoot/Player/StageEffect").activeSelf());
  EXPECT_EQ(p.anim->triggers().back(), "Walk5");
  // Switched off by hand, since the stage change above left it on and would hide what the next
  // calls do.
  at("PlayerRoot/Player/StageEffect").setActive(false);
  for (int n : {0, -1}) {
    callOperation(p, "CanPlayHappyAnimation", Arg::ofInt(n));
    EXPECT_TRUE(p.CanMoveForword) << n;
    EXPECT_FALSE(at("PlayerRoot/Player/StageEffect").activeSelf()) << n;
  }
  callOperation(p, "CanPlayHappyAnimation", Arg::ofInt(1));
  EXPECT_FALSE(p.CanMoveForword);
  EXPECT_TRUE(at("PlayerRoot/Player/StageEffect").activeSelf());
  EXPECT_EQ(p.anim->triggers().back(), "Happy");
  // The walk trigger is taken from the stage held here. The last trigger was "Happy", so the
  // "Walk5" below has to be a new one.
  p.stages = PlayerController::Stages::Master;
  p.BackToWalkAnimation();
  EXPECT_TRUE(p.CanMoveForword);
  EXPECT_EQ(p.anim->triggers().back(), "Walk5");
}

TEST_F(PlayerControllerTest, DressChangeOutsideTheOutfitsHidesAllAndSkipsTheRest) {
  auto& p = pc();
  engine->log().clear();
  // Index 12 is past the last outfit, Dress8. The guard turns the fault into a single logged
  // error, and the effect asked for by the true is never reached.
  EXPECT_NO_THROW(guarded(engine->log(), &p, "test", [&] { p.DressChange(12, true); }));
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(at("PlayerRoot/Player/Model/Outfits/Dress" + std::to_string(i)).activeSelf());
  EXPECT_FALSE(at("PlayerRoot/Player/StageEffect").activeSelf());
  EXPECT_EQ(engine->log().count(LogLevel::Error), 1u);
}

TEST_F(PlayerControllerTest, CertificateSequenceStampsAtOneSecondAndShowsContinueAtThree) {
  auto& officer = comp<Animator>("Levels/Level1/Finish/Officer");
  pc().CameraTurnToStamp(&officer);
  // The checks straddle each moment: 0.95 s and 1.05 s around the stamp, 2.85 s and 3.05 s around
  // the button.
  seconds(0.95);
  EXPECT_TRUE(officer.triggers().empty());
  seconds(0.1);
  ASSERT_EQ(officer.triggers().size(), 1u);
  EXPECT_EQ(officer.triggers()[0], "Stamp");
  seconds(1.8);
  EXPECT_FALSE(at("Canvas/Continue").activeSelf());
  seconds(0.2);
  EXPECT_TRUE(at("Canvas/Continue").activeSelf());
}

TEST_F(PlayerControllerTest, ADeadSwimmerIsSpawnedAtTheAnchorAndMovesWithIt) {
  auto& p = pc();
  p.DeadSwimmerMale = std::make_shared<const ObjectTemplate>("male.json", nlohmann::json{{"name", "DeadMale"}});
  p.DeadSwimmerFemale = std::make_shared<const ObjectTemplate>("female.json", nlohmann::json{{"name", "DeadFemale"}});
  // A quarter turn gives the anchor a rotation of its own, so a copy left unrotated would fail the
  // check below.
  at("PlayerRoot/Player").placement().setEulerDeg(Vec3(0.f, 90.f, 0.f));
  SceneObject& anchor = at("PlayerRoot/Player/SwimmerAnchor");
  p.DeadSwimerActivate(false);
  EXPECT_FALSE(anchor.findChild("DeadMale"));
  SceneObject* copy = anchor.findChild("DeadFemale");
  ASSERT_TRUE(copy);
  EXPECT_LT(distance(copy->placement().position(), anchor.placement().position()), 1e-4f);
  // The absolute value is needed because a quaternion and its negative are the same rotation.
  EXPECT_NEAR(std::abs(glm::dot(copy->placement().rotation(), anchor.placement().rotation())), 1.f, 1e-5f);
  // No frame runs after this move, so the copy must follow as the anchor's child rather than by a
  // per-frame update.
  at("PlayerRoot/Player").placement().setPosition(Vec3(5.f, 0.f, 3.f));
  EXPECT_LT(distance(copy->placement().position(), anchor.placement().position()), 1e-4f);
}
