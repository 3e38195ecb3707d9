/*
 * Runs a level from scene load to its end and gives the rest of the game typed access to the
 * stored profile. At creation the manager makes itself the shared Instance and switches on the
 * layout for the stored level; at start it reports the level to analytics. A tap begins the run,
 * and winning or losing starts the matching UiManager routine and sends a second report. Next and
 * Replay change no scene objects themselves: they request a reload, and the new manager reads the
 * profile again. What must outlive a reload therefore goes through the property setters into the
 * preference store.
 */
#include "core/GameManager.h"

#include <cstdio>

#include <fmt/format.h>

#include "core/AudioManager.h"
#include "core/Profile.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/services/Analytics.h"
#include "platform/services/Haptics.h"
#include "platform/services/PrefStore.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "platform/view/ViewSystem.h"
#include "player/PlayerController.h"
#include "ui/UiManager.h"

using namespace eng;

Ref<GameManager> GameManager::Instance;

// The pointer parameter is unnamed and unread: its type alone picks this overload. The list is
// built on the first call and kept, so the returned reference stays valid.
const std::vector<std::string>& enumNames(HapticTypes*) {
  static const std::vector<std::string> names{"LightImpact"};
  return names;
}

void LevelManager::describe(RecordBuilder<LevelManager>& r) { r.field("levelPreb", &LevelManager::levelPreb).field("fog", &LevelManager::fog); }

void GameManager::describe(TypeBuilder<GameManager>& t) {
  // The names are plain strings that the compiler does not check against the members, so renaming
  // a member leaves its string as it was.
  t.setting("IsCollidedWithWall", &GameManager::IsCollidedWithWall)
      .setting("uiManager", &GameManager::uiManager)
      .setting("AllLevels", &GameManager::AllLevels)
      .setting("isGameOver", &GameManager::isGameOver)
      .setting("isPlayerReachAtTarget", &GameManager::isPlayerReachAtTarget)
      .setting("targetPoint", &GameManager::targetPoint)
      .setting("questionPanel", &GameManager::questionPanel)
      .setting("continueButton", &GameManager::continueButton)
      .setting("textQuestion", &GameManager::textQuestion)
      .setting("QuestionLargeMark", &GameManager::QuestionLargeMark)
      .setting("QuestionRedMark", &GameManager::QuestionRedMark)
      .setting("QuestionGreenMark", &GameManager::QuestionGreenMark)
      .setting("PraiseText", &GameManager::PraiseText)
      .setting("PraiseMessage", &GameManager::PraiseMessage)
      .setting("audioManager", &GameManager::audioManager)
      .setting("levelManamger", &GameManager::levelManamger)
      .setting("levelObject", &GameManager::levelObject)
      .setting("goodEffectExplosion", &GameManager::goodEffectExplosion)
      .setting("badEffectExplosion", &GameManager::badEffectExplosion)
      .setting("cashEffects", &GameManager::cashEffects)
      .setting("emojiHappy", &GameManager::emojiHappy)
      .setting("EmojiAngry", &GameManager::EmojiAngry)
      .setting("totalTarget", &GameManager::totalTarget)
      .setting("achiveTarget", &GameManager::achiveTarget);
  // Initilize invokes playbgsound by this string, so the two spellings must agree. VibrationMobile
  // needs a lambda because the operation takes no argument while the method wants a haptic type.
  t.op("TaptoPlay", &GameManager::TaptoPlay)
      .op("GameComplete", &GameManager::GameComplete)
      .op("GameOver", &GameManager::GameOver)
      .op("Replay", &GameManager::Replay)
      .op("Next", &GameManager::Next)
      .op("PlaySound", &GameManager::PlaySound)
      .op("ShowPraiseText", &GameManager::ShowPraiseText)
      .op("HideQuestionImg", &GameManager::HideQuestionImg)
      .op("SwivelPlay", &GameManager::SwivelPlay)
      .op("playbgsound", &GameManager::playbgsound)
      .op("VibrationMobile", ArgKind::None, [](GameManager& g, const Arg&) { g.VibrationMobile(HapticTypes::LightImpact); })
      .op("set_music", &GameManager::set_music)
      .op("set_sound", &GameManager::set_sound)
      .op("set_vibration", &GameManager::set_vibration);
}

// ---- profile properties ----

namespace {
// The stored values already found out of range in this run, each reported once (the getters run every
// frame, and the game object is made anew at each scene load). Made only when there is one to report.
struct StoredRangeWarnings final : EngineModule {
  explicit StoredRangeWarnings(Engine&) {}
  // Holds keys, not values: a key that goes wrong again with a different value is not reported a
  // second time. Three keys can get here: level, chest percentage and gems.
  std::vector<std::string> warned;
};

void outOfRange(Engine& engine, const char* key, const std::string& stored, const std::string& range, const std::string& read) {
  auto& seen = engine.module<StoredRangeWarnings>().warned;
  for (const auto& k : seen)
    if (k == key) return;
  seen.emplace_back(key);
  engine.log().warning(std::string("profile: the stored ") + key + " " + stored + " is outside " + range + "; read as " + read);
}

// Limits what is read without writing it back, so the store keeps the odd value until a setter
// runs. With hi 10, a stored 14 reads as 10 and a stored -3 as 0.
int32_t storedInRange(Engine& engine, const char* key, int32_t hi) {
  int32_t v = engine.prefs().getInt(key);
  if (v >= 0 && v <= hi) return v;
  int32_t c = v < 0 ? 0 : hi;
  outOfRange(engine, key, std::to_string(v), "0.." + std::to_string(hi), std::to_string(c));
  return c;
}
}  // namespace

int32_t GameManager::currentLevel() const { return storedInRange(engine(), profile::kCurrentLevel, profile::kMaxLevel); }
void GameManager::set_currentLevel(int32_t v) { engine().prefs().setInt(profile::kCurrentLevel, clamp(v, 0, profile::kMaxLevel)); }
int32_t GameManager::chestPercentage() const {
  return storedInRange(engine(), profile::kChestPercentage, profile::kMaxChestPercentage);
}
void GameManager::set_chestPercentage(int32_t v) {
  engine().prefs().setInt(profile::kChestPercentage, clamp(v, 0, profile::kMaxChestPercentage));
}
float GameManager::totalGems() const {
  float v = engine().prefs().getFloat(profile::kTotalGems);
  // NaN fails both comparisons and so falls through to the correction. The range in the warning
  // below is literal text and has to change together with kMaxGems.
  if (v >= 0.f && v <= profile::kMaxGems) return v;
  float c = v > profile::kMaxGems ? profile::kMaxGems : 0.f;  // NaN and below zero read as none
  outOfRange(engine(), profile::kTotalGems, fmt::format("{}", v), "0..16777216", fmt::format("{}", c));
  return c;
}
void GameManager::set_totalGems(float v) {
  // The order of the tests matters for NaN: it is neither above the limit nor at least zero, so it
  // is stored as 0.
  engine().prefs().setFloat(profile::kTotalGems, v > profile::kMaxGems ? profile::kMaxGems : v >= 0.f ? v : 0.f);
}
// Returns what the balance really changed by, which may be less than asked. Ten below the cap,
// adding 25 returns 10; with 30 gems, adding -50 leaves 0 and returns -30.
double GameManager::addGems(double amount) {
  const float before = totalGems();
  set_totalGems(static_cast<float>(double(before) + amount));  // stops at kMaxGems
  return double(totalGems()) - double(before);
}
bool GameManager::music() const { return profile::decodeOnOff(engine().prefs().getText(profile::kMusic, "On")); }
void GameManager::set_music(bool on) {
  // Stored before MusicOnOff is called, so a reader of the setting there finds the new value. A
  // profile with no stored choice reads as "On".
  engine().prefs().setText(profile::kMusic, profile::encodeOnOff(on));
  GlobalAudioPlayer::MusicOnOff();
}
bool GameManager::sound() const { return profile::decodeOnOff(engine().prefs().getText(profile::kSound, "On")); }
void GameManager::set_sound(bool on) { engine().prefs().setText(profile::kSound, profile::encodeOnOff(on)); }
bool GameManager::vibration() const { return profile::decodeOnOff(engine().prefs().getText(profile::kVibration, "On")); }
void GameManager::set_vibration(bool on) { engine().prefs().setText(profile::kVibration, profile::encodeOnOff(on)); }
// The offline reward and PowerPlayer pass through unlimited, so a negative stored value reaches
// the caller as it is.
int32_t GameManager::offlineReward() const { return engine().prefs().getInt(profile::kOfflineReward); }
void GameManager::set_offlineReward(int32_t v) { engine().prefs().setInt(profile::kOfflineReward, v); }
int32_t GameManager::PowerPlayer() const { return engine().prefs().getInt(profile::kPowerPlayer); }
void GameManager::set_PowerPlayer(int32_t v) { engine().prefs().setInt(profile::kPowerPlayer, v); }

// ---- lifecycle ----

void GameManager::onCreate() {
  Instance = this;
  isGameStart = false;
  Initilize();
}

void GameManager::Initilize() {
  // Requested ahead of the empty check, so the background sound does not depend on there being a
  // layout.
  invoke("playbgsound", 1.0f);
  if (AllLevels.empty()) {
    log().warning("GameManager: AllLevels is empty; no level layout to show");
    return;
  }
  // A non-negative remainder, so a negative stored level still picks a layout.
  int64_t count = static_cast<int64_t>(AllLevels.size());
  // Levels beyond the last layout wrap round: with 5 layouts, level 12 shows index 2. The check
  // above keeps count from being zero, which the remainder could not take.
  int64_t i = ((int64_t{currentLevel()} % count) + count) % count;
  at(AllLevels, i)->setActive(true);
}

void GameManager::playbgsound() { PlaySound("Water"); }

void GameManager::onStart() {
  engine().analytics().initialize();
  // The report reads the player's score, so PlayerController::Instance has to be set by this time.
  sendProgression(ProgressionStatus::Start);
}

void GameManager::onFrame(float) {
  // A debug freeze: nothing sets the time scale back.
  if (engine().input().keyDown("a")) engine().time().timeScale = 0.f;
  // Escape closes the settings panel when it is open, and otherwise asks to leave the game: a window
  // closes, a browser's page (which cannot be left from inside) stays.
  if (engine().input().keyDown("escape")) {
    // With no UiManager, escape goes straight to the quit request.
    UiManager* ui = uiManager.get();
    if (ui && ui->SettingShow) ui->SettingHideShow();
    else engine().input().requestQuit();
  }
}

// Gives seven significant digits and a capital exponent letter: 0.1 becomes "0.1" and 12345678
// becomes "1.234568E+07".
std::string floatText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", double(v));
  std::string s(buf);
  for (auto& c : s)
    if (c == 'e') c = 'E';
  return s;
}

void GameManager::sendProgression(ProgressionStatus status) {
  std::string level = std::to_string(currentLevel());
  // No player, no score to report: the call stops here rather than send a made-up one.
  float score = PlayerController::Instance.req("PlayerController").PlayerScore;
  reportedScore = score;
  engine().analytics().progression(status, level, level, floatText(score));
}

void GameManager::TaptoPlay() {
  isGameStart = true;
  PlayerController::Instance->PlayAnimation("Walk0");
}

// The end screen's routine is started before the report, which stops when there is no player. The
// report still carries the level just played, because only Next raises it.
void GameManager::GameComplete() {
  IsGameComplete = true;
  startRoutine(uiManager->GameComplete(2.0f));
  sendProgression(ProgressionStatus::Complete);
}

void GameManager::GameOver() {
  IsGameComplete = false;
  startRoutine(uiManager->GameOver(2.0f));
  sendProgression(ProgressionStatus::Fail);
  PlaySound("Lose");
}

void GameManager::Replay() { engine().requestReload(); }

void GameManager::Next() {
  // Stored before the reload, since the new manager picks its layout from it. addSat keeps the sum
  // from overflowing and the setter limits it, so at kMaxLevel the same level is stored again.
  set_currentLevel(addSat(currentLevel(), 1));
  engine().requestReload();
}

void GameManager::PlaySound(const std::string& name) { GlobalAudioPlayer::Play(name); }

// The argument is ignored: both pulses are LightImpact. The setting is read on each call, so a
// change applies from the next one.
void GameManager::VibrationMobile(HapticTypes) {
  if (!vibration()) return;
  // Two requests in immediate succession, as the haptics package is asked.
  engine().haptics().pulse(HapticKind::LightImpact);
  engine().haptics().pulse(HapticKind::LightImpact);
}

void GameManager::ShowPraiseText() {
  if (PraiseMessage.empty()) {
    log().warning("GameManager: PraiseMessage is empty; no praise to show");
    return;
  }
  int32_t i = rng().range(0, static_cast<int32_t>(PraiseMessage.size()));
  // The text is set before the object is switched on, so the previous praise does not show.
  PraiseText->setText(at(PraiseMessage, i));
  PraiseText->object().setActive(true);
}

void GameManager::HideQuestionImg(SceneObject* image) { req(image, "image").setActive(false); }

void GameManager::SwivelPlay(const std::string& id) { engine().tweens().restart(id); }

// ---- ChangeEnvironment ----

void ChangeEnvironment::describe(TypeBuilder<ChangeEnvironment>& t) {
  t.setting("FogColor", &ChangeEnvironment::FogColor).setting("FogNearFar", &ChangeEnvironment::FogNearFar);
}

void ChangeEnvironment::onStart() {
  // The fog settings belong to the view system, not to this component. They are copied once at
  // start, so a later change to FogColor or FogNearFar does not reach the picture, and of several
  // such components the last to start decides.
  FogSettings& fog = ViewSystem::of(engine()).fog;
  fog.color = FogColor;
  fog.mode = FogMode::Linear;
  fog.start = FogNearFar.x;
  fog.end = FogNearFar.y;
  fog.enabled = true;
}
