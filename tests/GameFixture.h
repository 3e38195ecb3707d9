// The real game scene in an engine with an in-memory profile, a fixed seed and a fixed clock, stepped by hand.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameRegistration.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"

struct GameFixture : ::testing::Test {
  void SetUp() override {
    game::registerTypes();
    eng::SceneLoader::install(GAME_ASSET_DIR);
    eng::EngineConfig cfg;
    cfg.memoryStore = true;
    cfg.seed = 7;
    cfg.assetDir = GAME_ASSET_DIR;
    cfg.clock = "2026-12-23T10:00:00+01:00";
    cfg.captureLog = true;
    configure(cfg);
    engine = std::make_unique<eng::Engine>(cfg);
    engine->trace().captureInMemory(true);
    engine->setSceneFile("scenes/game.json");
    ASSERT_TRUE(engine->loadScene()) << firstError();
  }
  virtual void configure(eng::EngineConfig&) {}
  std::string firstError() const {
    for (auto& l : engine->log().lines())
      if (l.level == eng::LogLevel::Error) return l.text;
    return "";
  }
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) engine->runFrame(dt);
  }
  void seconds(double s) { frames(int(s * 60 + 0.5)); }
  eng::SceneObject& at(const std::string& path) {
    eng::SceneObject* o = engine->scene().find(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  template <class T>
  T& comp(const std::string& path) {
    T* c = at(path).get<T>();
    if (!c) throw std::runtime_error("no component at " + path);
    return *c;
  }
  // The stored level (GameManager's currentLevel) that lays out Levels/<layout>: its place in AllLevels, so a
  // test names a level by what it is, not by where the list happens to put it.
  int32_t storedLevelOf(const std::string& layout) {
    eng::SceneObject* manager = engine->scene().find("GameManager");
    GameManager* gm = manager ? manager->get<GameManager>() : nullptr;
    if (!gm) throw std::runtime_error("no GameManager");
    for (size_t i = 0; i < gm->AllLevels.size(); ++i)
      if (gm->AllLevels[i].get() && gm->AllLevels[i]->name() == layout) return static_cast<int32_t>(i);
    throw std::runtime_error("no level " + layout + " in AllLevels");
  }
  std::unique_ptr<eng::Engine> engine;
};
