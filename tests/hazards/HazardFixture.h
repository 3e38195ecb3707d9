// The real game scene with one of the hazard levels laid out, and the readings their tests share.
#pragma once
#include <string>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "core/TraceCount.h"
#include "platform/core/DiagLog.h"
#include "platform/services/PrefStore.h"
#include "platform/core/Time.h"
#include "player/PlayerController.h"

struct HazardFixture : GameFixture {
  // Reloads the scene with the stored level that lays out `layout` (Levels/<layout>).
  void useLevel(const std::string& layout) {
    GameManager& g = comp<GameManager>("GameManager");
    for (size_t i = 0; i < g.AllLevels.size(); ++i) {
      eng::SceneObject* l = g.AllLevels[i].get();
      if (l && l->name() == layout) {
        engine->prefs().setInt("currentLevel", static_cast<int32_t>(i));
        engine->requestReload();
        frames(1);
        ASSERT_TRUE(at("Levels/" + layout).activeSelf());
        return;
      }
    }
    FAIL() << "no level " << layout;
  }
  GameManager& gm() { return *GameManager::Instance; }
  PlayerController& pc() { return *PlayerController::Instance; }
  eng::SceneObject& player() { return at("PlayerRoot/Player"); }
  size_t sounds(const std::string& name) { return soundCount(engine->trace(), name); }
  size_t fails() {
    size_t n = 0;
    for (auto& v : traceValues(engine->trace(), "analytics", "status")) n += v == "\"Fail\"";
    return n;
  }
  size_t logged(const std::string& text, eng::LogLevel level = eng::LogLevel::Info) {
    size_t n = 0;
    for (auto& l : engine->log().lines()) n += l.level == level && l.text == text;
    return n;
  }
  size_t errors() {
    size_t n = 0;
    for (auto& l : engine->log().lines()) n += l.level == eng::LogLevel::Error;
    return n;
  }
  std::string allErrors() {
    std::string out;
    for (auto& l : engine->log().lines())
      if (l.level == eng::LogLevel::Error) out += l.text + "\n";
    return out;
  }
  // A hazard level plays without error lines; a test that provokes some says how many.
  size_t expectedErrors = 0;
  void TearDown() override {
    if (!engine) return;
    EXPECT_EQ(errors(), expectedErrors) << allErrors();
  }
  // Before tap-to-play nothing moves the character, so it goes where it is put (one physics step).
  void putPlayerAt(const eng::Vec3& p) {
    player().placement().setPosition(p);
    frames(1, eng::Time::kFixedStep);
  }
  size_t rootsNamed(const std::string& name) {
    size_t n = 0;
    for (auto* r : engine->scene().roots()) n += r->name() == name && !r->destroyed();
    return n;
  }
};
