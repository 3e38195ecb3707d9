// The worlds the levels are set in: each level is set in its world, the worlds all look different, and a hand-written
// level can place any of them by its scenery element.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/scene/SceneLoader.h"
#include "platform/view/DrawnEffects.h"
#include "platform/view/Material.h"

using namespace eng;

namespace {

using Look = std::tuple<std::string, std::string, std::string>;  // sky top, horizon, road colour

std::string hex(const Color& c) {
  char b[16];
  std::snprintf(b, sizeof b, "%02x%02x%02x", int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f));
  return b;
}

}  // namespace

struct WorldsTest : GameFixture {
  // The look of a scenery object: its sky and the colour of its road.
  Look lookOf(SceneObject& scenery) {
    SkyColors* sky = nullptr;
    std::string road;
    for (SceneObject* c : scenery.children()) {
      if (auto* s = c->get<SkyColors>()) sky = s;
      if (c->name().rfind("Road", 0) == 0)
        if (auto* mr = c->get<MeshRenderer>()) road = hex(mr->drawnMaterial().color);
    }
    EXPECT_TRUE(sky) << scenery.path();
    EXPECT_FALSE(road.empty()) << scenery.path() << " has no road";
    return sky ? Look{hex(sky->top), hex(sky->horizon), road} : Look{};
  }
};

// Five levels a world, in order: levels 1-5 the first world, 6-10 the second, and so on.
TEST_F(WorldsTest, EveryLevelIsSetInItsWorldAndNoTwoWorldsLookAlike) {
  GameManager& gm = comp<GameManager>("GameManager");
  std::set<Look> looks;
  std::map<int, Look> worlds;  // a world's number, the look its first level showed
  for (auto& ref : gm.AllLevels) {
    SceneObject& level = ref.req("level");
    engine->scene().buildDeferred(level);  // a level's objects are made when it comes up: here, all of them
    int number = 0;
    ASSERT_EQ(std::sscanf(level.name().c_str(), "Level%d", &number), 1) << level.path();
    SceneObject* scenery = nullptr;
    for (SceneObject* c : level.children())
      if (c->name() == "Scenery") scenery = c;
    ASSERT_TRUE(scenery) << level.path() << " has no scenery";
    const Look look = lookOf(*scenery);
    looks.insert(look);
    const auto [world, fresh] = worlds.try_emplace((number - 1) / 5, look);
    EXPECT_TRUE(fresh || world->second == look) << level.path() << " does not look like the other levels of its world";
    // Props stand along the road and something far off.
    size_t props = 0, far = 0;
    for (SceneObject* c : scenery->children()) {
      props += c->name().rfind("Prop", 0) == 0;
      far += c->name().rfind("Far", 0) == 0 || c->name().rfind("Sea", 0) == 0;
    }
    EXPECT_GT(props, 20u) << level.path();
    EXPECT_GT(far, 2u) << level.path();
  }
  EXPECT_EQ(looks.size(), worlds.size()) << "each world looks like no other";
  EXPECT_EQ(worlds.size(), 8u) << "every world has its levels";
}

TEST(WorldElements, EachWorldHasASceneryElementAndTheyAreSound) {
  const std::string assets = GAME_ASSET_DIR;
  int worlds = 0;
  for (const char* w : {"town", "autumn", "campus", "winter", "canyon", "beach", "city", "blossom"}) {
    const std::string rel = std::string("templates/elements/scenery_") + w + ".json";
    EXPECT_TRUE(SceneLoader::validate(rel, assets).empty()) << rel;
    ++worlds;
  }
  EXPECT_EQ(worlds, 8);
}
