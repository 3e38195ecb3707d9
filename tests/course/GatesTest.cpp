/*
 * Plays level 1's score gates, pickups and gems in a running engine and checks score, sounds,
 * haptic requests and effects. Some tests move the character into a trigger volume and step
 * physics once; others call the component directly, so that a table of cases needs no movement.
 * Results are read from the PlayerController's score, the engine's trace and its haptic request
 * list. Tests that set no score build on the starting score of 10. The trace keeps growing within
 * a test, so loops compare counts taken before and after.
 */
#include "GameFixture.h"
#include "core/GameManager.h"
#include "core/TraceCount.h"
#include "course/Gates.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/Haptics.h"
#include "platform/ui/UiText.h"
#include "platform/view/Material.h"
#include "player/PlayerController.h"

using namespace eng;

struct CourseTest : GameFixture {
  PlayerController& pc() { return comp<PlayerController>("PlayerRoot/Player"); }
  GameManager& gm() { return comp<GameManager>("GameManager"); }
  SceneObject& player() { return at("PlayerRoot/Player"); }
  // Counts requests, not pulses: one VibrationMobile adds two, so a pickup that causes two of them
  // gives 4.
  size_t haptics() { return engine->haptics().requests().size(); }
  size_t sounds(const std::string& name) { return soundCount(engine->trace(), name); }
  // Before tap-to-play nothing steers, so the kinematic character goes where it is put.
  void putPlayerAt(const Vec3& p) {
    player().placement().setPosition(p);
    // The step makes the physics see the new place, so trigger entries have been handled before
    // the caller checks anything.
    frames(1, Time::kFixedStep);
  }
  // The pickups' gold sparkle, or a gem's own ("GemSparkle").
  std::vector<SceneObject*> sparkles(const char* name = "Sparkle") {
    // Looks at scene roots only, so an effect parented to its pickup would not be found.
    std::vector<SceneObject*> out;
    for (auto* r : engine->scene().roots())
      if (r->name() == name && !r->destroyed()) out.push_back(r);
    return out;
  }
};

TEST_F(CourseTest, AGatePairChangesTheScoreOnceByTheGatePassedFirst) {
  Gates& g = comp<Gates>("Levels/Level1/Gates1");  // good +20, bad -5
  EXPECT_EQ(comp<WorldText>("Levels/Level1/Gates1/Good/Title").text, "Study");
  EXPECT_EQ(comp<WorldText>("Levels/Level1/Gates1/Bad/Title").text, "Skip class");
  struct Row {
    bool first, second;
    // Starting at 10, +20 gives 30 and -5 gives 5. The last two rows meet the bounds: 95 + 20
    // stops at 100, and 3 - 5 stops at 0.
    float start, expect;
  } rows[] = {{true, false, 10, 30}, {false, true, 10, 5}, {true, true, 95, 100}, {false, false, 3, 0}};
  for (auto& r : rows) {
    // The flag marks the pair as used. Left set, the second row would keep its 10 instead of
    // dropping to 5.
    g.isTriger = false;
    pc().PlayerScore = r.start;
    engine->haptics().clearRequests();
    size_t doors = sounds("DoorPass");
    g.PassoutFromGoodGate(r.first);
    // Must do nothing: in the first row a second change would leave 25, not 30.
    g.PassoutFromGoodGate(r.second);
    EXPECT_EQ(pc().PlayerScore, r.expect) << r.first << " from " << r.start;
    EXPECT_EQ(sounds("DoorPass"), doors + 1);
    EXPECT_EQ(haptics(), 2u);  // one VibrationMobile: two requests
    for (auto& h : engine->haptics().requests()) EXPECT_EQ(h.kind, HapticKind::LightImpact);
  }
}

TEST_F(CourseTest, RunningThroughTheGoodThenTheBadGateVolumeScoresTheGoodGateOnly) {
  Vec3 gates = at("Levels/Level1/Gates1").placement().position();
  putPlayerAt(at("Levels/Level1/Gates1/Good").placement().position());
  putPlayerAt(gates + Vec3(0.f, 0.f, 3.f));
  putPlayerAt(at("Levels/Level1/Gates1/Bad").placement().position());
  EXPECT_EQ(pc().PlayerScore, 30.f);
  EXPECT_EQ(sounds("DoorPass"), 1u);
  EXPECT_EQ(comp<UiText>("Canvas/HUD/Meter/ScoreValue").text(), "30 %");
}

// A run that crosses over behind the panels after its pass (to a block or a pickup beyond) gets no sparks from
// the side it did not take: the first side entered turns the other's volume off.
TEST_F(CourseTest, CrossingToTheOtherSideAfterAPassShowsOnlyTheSideTaken) {
  struct Row {
    const char* pair;
    const char *first, *second;
    // The score carries over from row to row, so their order counts: 10 + 20 = 30, then 30 - 5 =
    // 25.
    float score;
  } rows[] = {{"Levels/Level1/Gates1", "Good", "Bad", 30.f}, {"Levels/Level1/Gates5", "Bad", "Good", 25.f}};
  for (auto& r : rows) {
    const std::string pair = r.pair;
    putPlayerAt(at(pair + "/" + r.first).placement().position());
    putPlayerAt(at(pair + "/" + r.second).placement().position());
    EXPECT_TRUE(at(pair + "/" + r.first + "/Flash").activeSelf()) << pair;
    EXPECT_FALSE(at(pair + "/" + r.second + "/Flash").activeSelf()) << pair << ": the side not taken sparkles";
    EXPECT_FALSE(at(pair + "/" + r.second + "/Volume").activeSelf()) << pair;
    EXPECT_EQ(pc().PlayerScore, r.score) << pair;
  }
}

TEST_F(CourseTest, APickupTakenByThePlayerActsOnceThenFadesAndGrows) {
  SceneObject& book = at("Levels/Level1/Book");  // +10, with a renderer and an effect
  auto& item = comp<AccessoriesItem>("Levels/Level1/Book");
  Vec3 where = book.placement().position();
  putPlayerAt(where);
  EXPECT_TRUE(item.isPickItem);
  EXPECT_EQ(pc().PlayerScore, 20.f);
  EXPECT_EQ(sounds("Pick"), 1u);
  EXPECT_EQ(haptics(), 4u);  // its own VibrationMobile and that of PickItems
  EXPECT_FALSE(at("Levels/Level1/Book/Extra").activeSelf());
  auto fx = sparkles();
  ASSERT_EQ(fx.size(), 1u);
  EXPECT_EQ(fx[0]->placement().position(), where);
  EXPECT_EQ(fx[0]->placement().rotation(), kQuatIdentity);
  MeshRenderer& r = comp<MeshRenderer>("Levels/Level1/Book/Mesh");
  EXPECT_EQ(r.sharedMaterial(), &comp<Material>("Materials/Fade"));
  // The fade has to work on the renderer's own copy. Changing the alpha of the shared material
  // would fade everything else drawn with it.
  ASSERT_TRUE(r.hasOwnMaterial());
  EXPECT_EQ(r.material().color, Color(1.f));  // opaque white, then fading
  EXPECT_TRUE(book.activeSelf());

  putPlayerAt(where + Vec3(0.f, 0.f, 4.f));  // out and back in while it fades
  EXPECT_GT(r.material().color.a, 0.f);
  EXPECT_LT(r.material().color.a, 1.f);
  putPlayerAt(where);
  EXPECT_EQ(pc().PlayerScore, 20.f);
  EXPECT_EQ(sounds("Pick"), 1u);
  EXPECT_EQ(sparkles().size(), 1u);
  EXPECT_TRUE(book.activeSelf());

  // The two moves above ran one step each, so eight more make ten.
  frames(8, Time::kFixedStep);  // ten steps since the pick: the 0.2 s fade is over
  EXPECT_FALSE(book.activeSelf());
  EXPECT_EQ(r.material().color.a, 0.f);
  // Growth outlasts the fade: the object is already inactive here but still short of 1.5, and the
  // scale goes on to 1.5 in the next ten steps.
  EXPECT_LT(book.placement().localScale().x, 1.5f);
  frames(10, Time::kFixedStep);
  EXPECT_EQ(book.placement().localScale(), Vec3(1.5f));
}

TEST_F(CourseTest, APickupIgnoresAColliderWithoutThePlayerTag) {
  SceneObject& phone = at("Levels/Level1/Phone");
  SceneObject& ball = engine->scene().create("Ball");
  ball.add<RigidBody>().isKinematic = true;
  ball.add<SphereCollider>().radius = 0.5f;
  // With radius 0.5 the ball spans 0.3 to 1.3 above the pickup's position.
  ball.placement().setPosition(phone.placement().position() + Vec3(0.f, 0.8f, 0.f));
  frames(5, Time::kFixedStep);
  EXPECT_FALSE(comp<AccessoriesItem>("Levels/Level1/Phone").isPickItem);
  EXPECT_TRUE(phone.activeSelf());
  EXPECT_TRUE(at("Levels/Level1/Phone/Extra").activeSelf());
  EXPECT_EQ(pc().PlayerScore, 10.f);
  EXPECT_EQ(sounds("Pick"), 0u);
  EXPECT_EQ(haptics(), 0u);
  EXPECT_TRUE(sparkles().empty());
}

TEST_F(CourseTest, AtAScoreBoundOrWorthNothingAPickupStillSoundsPulsesAndVanishes) {
  struct Row {
    const char* item;
    // 100 + 10 and 0 - 10 are held at the bounds and 0 adds nothing, so the score stays put in
    // these rows; sound, pulses and effect must not depend on a change.
    float score, start, expect;
  } rows[] = {{"Book", 10, 100, 100}, {"Phone", -10, 0, 0}, {"Cola", 0, 10, 10}};
  for (auto& r : rows) {
    auto& item = comp<AccessoriesItem>(std::string("Levels/Level1/") + r.item);
    item.Score = r.score;
    pc().PlayerScore = r.start;
    engine->haptics().clearRequests();
    // Sparkles of earlier rows may still be in the scene, so only the increase is checked.
    size_t picks = sounds("Pick"), fx = sparkles().size();
    item.onTriggerEnter(player());
    EXPECT_EQ(pc().PlayerScore, r.expect) << r.item;
    EXPECT_EQ(sounds("Pick"), picks + 1) << r.item;
    EXPECT_EQ(haptics(), 4u) << r.item;
    EXPECT_EQ(sparkles().size(), fx + 1) << r.item;
    frames(12, Time::kFixedStep);
    EXPECT_FALSE(item.object().activeSelf()) << r.item;
  }
}

TEST_F(CourseTest, APickupWithoutARendererVanishesInTheSameFrameAfterItsEffect) {
  SceneObject& lamp = at("Levels/Level1/Lamp");
  // The case rests on this: with no renderer there is nothing to fade, so the lamp goes off within
  // the pick's own step.
  ASSERT_FALSE(comp<AccessoriesItem>("Levels/Level1/Lamp").rendererItem);
  putPlayerAt(lamp.placement().position());
  EXPECT_FALSE(lamp.activeSelf());
  EXPECT_FALSE(at("Levels/Level1/Lamp/Extra").activeSelf());
  ASSERT_EQ(sparkles().size(), 1u);
  EXPECT_EQ(sparkles()[0]->placement().position(), lamp.placement().position());
  EXPECT_EQ(pc().PlayerScore, 20.f);
  EXPECT_EQ(sounds("Pick"), 1u);
}

TEST_F(CourseTest, EachGemAddsExactlyOneAndBurstsOneUnitAboveIt) {
  const char* gems[] = {"GemA", "GemB", "GemC", "GemD"};
  float total = 0.f;
  for (const char* name : gems) {
    SceneObject& gem = at(std::string("Levels/Level1/") + name);
    Vec3 where = gem.placement().position();
    // Bursts left by earlier gems would break the count of one below.
    for (auto* s : sparkles("GemSparkle")) engine->scene().destroy(*s);
    putPlayerAt(where - Vec3(0.f, 0.6f, 0.f));  // its volume is entered by the character
    EXPECT_FALSE(gem.activeSelf()) << name;
    // The total is raised inside the check, which evaluates its arguments once, so it expects 1,
    // 2, 3, 4 in turn.
    EXPECT_EQ(gm().totalGems(), total += 1.f) << name;
    auto fx = sparkles("GemSparkle");
    ASSERT_EQ(fx.size(), 1u) << name;
    EXPECT_EQ(fx[0]->placement().position(), where + Vec3(0.f, 1.f, 0.f)) << name;
    // Without a parent the burst is not switched off together with its gem.
    EXPECT_EQ(fx[0]->parent(), nullptr);
  }
  EXPECT_EQ(comp<RichText>("Canvas/HUD/GemsText").text(), "4");
}
