/*
 * Drives the menu, the HUD and the two end-of-level screens from values that GameManager holds.
 * Gem credits go to GameManager first and the label is then rewritten from its total, so the label
 * follows the stored value and not a count of its own. GameComplete remembers the win in
 * levelWon_, wonLevel_ and levelReward_, and onQuit uses those to settle a reward that has not
 * been fully credited. Two small components follow: SafeArea turns a pixel rectangle into anchors,
 * and OnOffLabel mirrors a toggle as text; both act only on a change.
 */
#include "ui/UiManager.h"

#include <cmath>

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "player/PlayerController.h"
#include "ui/GemsCollectionControll.h"

using namespace eng;

void UiManager::Menu::describe(RecordBuilder<Menu>& r) {
  r.field("panel", &Menu::panel)
      .field("panelOfflineReward", &Menu::panelOfflineReward)
      .field("music", &Menu::music)
      .field("sound", &Menu::sound)
      .field("vibration", &Menu::vibration);
}

void UiManager::GamePlay::describe(RecordBuilder<GamePlay>& r) {
  r.field("panel", &GamePlay::panel)
      .field("gemsParent", &GamePlay::gemsParent)
      .field("gemsTargetPosition", &GamePlay::gemsTargetPosition)
      .field("textCurrentLevel", &GamePlay::textCurrentLevel)
      .field("textNextLevel", &GamePlay::textNextLevel)
      .field("textGems", &GamePlay::textGems)
      .field("sldrLevel", &GamePlay::sldrLevel)
      .field("HealthBarCounter", &GamePlay::HealthBarCounter)
      .field("imgStagesRed", &GamePlay::imgStagesRed)
      .field("imgStagesGreen", &GamePlay::imgStagesGreen)
      .field("textStages", &GamePlay::textStages)
      .field("levelBar", &GamePlay::levelBar)
      .field("colorSleepy", &GamePlay::colorSleepy)
      .field("colorLazy", &GamePlay::colorLazy)
      .field("colorAwake", &GamePlay::colorAwake)
      .field("colorActive", &GamePlay::colorActive)
      .field("colorHyper", &GamePlay::colorHyper);
}

void UiManager::LevelComplete::describe(RecordBuilder<LevelComplete>& r) {
  r.field("panel", &LevelComplete::panel)
      .field("bottomNextLevel", &LevelComplete::bottomNextLevel)
      .field("bottomOpenChest", &LevelComplete::bottomOpenChest)
      .field("gemsCollectionControll", &LevelComplete::gemsCollectionControll)
      .field("textPercentageChest", &LevelComplete::textPercentageChest)
      .field("textGems", &LevelComplete::textGems)
      .field("ImageChest", &LevelComplete::ImageChest);
}

void UiManager::LevelFailed::describe(RecordBuilder<LevelFailed>& r) {
  r.field("panel", &LevelFailed::panel).field("textPercentageChest", &LevelFailed::textPercentageChest).field("sliderChest", &LevelFailed::sliderChest);
}

void UiManager::describe(TypeBuilder<UiManager>& t) {
  t.setting("menu", &UiManager::menu)
      .setting("gamePlay", &UiManager::gamePlay)
      .setting("levelComplete", &UiManager::levelComplete)
      .setting("levelFailed", &UiManager::levelFailed)
      .setting("stageSliderPosition", &UiManager::stageSliderPosition);
  t.op("SetStagesBar", &UiManager::SetStagesBar)
      .op("AddGemsUpdate", &UiManager::AddGemsUpdate)
      .op("SettingHideShow", &UiManager::SettingHideShow);
}

std::string gemsText(float total) { return std::to_string(truncSat(total)); }

void UiManager::showGems() { gamePlay.textGems->setText(gemsText(GameManager::Instance->totalGems())); }

// Shows the offline-reward panel in place of the menu panel when there is one. The stored level
// counts from 0 and the labels from 1: a stored 0 reads "1" with "2" as the next level, or "Level
// : 1" in a layout without a next-level label.
void UiManager::Initilize() {
  GameManager& gm = GameManager::Instance.req("GameManager");
  if (SceneObject* offline = menu.panelOfflineReward.get()) offline->setActive(true);
  else menu.panel->setActive(true);
  menu.music->setIsOn(gm.music());
  menu.sound->setIsOn(gm.sound());
  menu.vibration->setIsOn(gm.vibration());
  int32_t L = gm.currentLevel();
  RichText& current = gamePlay.textCurrentLevel.req("textCurrentLevel");
  if (RichText* next = gamePlay.textNextLevel.get()) {
    // A current-level label without text is left as it is.
    if (current.hasText()) current.setText(std::to_string(addSat(L, 1)));
    next->setText(std::to_string(addSat(L, 2)));
    if (FillImage* bar = gamePlay.levelBar.get()) bar->setFill(0.f);
  } else if (current.hasText()) {
    current.setText("Level : " + std::to_string(addSat(L, 1)));
  }
  showGems();
}

// percentagePlayer is the share of the straight-line distance still to go, and the slider shows
// the rest. With the target 200 from the start and 50 from the player, 50 / 200 = 0.25 is left and
// the slider stands at 0.75.
void UiManager::DistanceBarControll() {
  GameManager& gm = GameManager::Instance.req("GameManager");
  if (!gm.isGameStart) return;
  // Without the character (taken by a clean-up volume) the bar keeps its last value, quietly: this runs
  // every frame, and one absence is not worth a line a frame.
  SceneObject* target = gm.targetPoint.get();
  PlayerController* pc = PlayerController::Instance.get();
  if (target && pc) {
    Vec3 t = target->placement().position();
    Vec3 player = pc->placement().position();
    float whole = distance(gm.startingPoint, t);
    // Start and target at one point: keep the last value instead of dividing by zero.
    if (whole > 0.f) percentagePlayer = distance(player, t) / whole;
  }
  gamePlay.sldrLevel->setValue(1.f - percentagePlayer);
}

// The red bar and the text jump to the new score at once, while the green bar slides there over
// 0.4 s from its present fill. A green fill of 0.5 and a score of 30 count from 50 down to 30.
// Only the target of the count is clamped to 0..100; the text shows the score as given.
void UiManager::SetStagesBar(int32_t playerScore) {
  FillImage& green = gamePlay.imgStagesGreen.req("imgStagesGreen");
  int32_t from = truncSat(green.fill() * 100.f);
  gamePlay.imgStagesRed->setFill(static_cast<float>(playerScore) / 100.f);
  gamePlay.HealthBarCounter->setText(std::to_string(playerScore) + " %");
  // The tween steps run after this method has returned, so they hold a Ref and check it: if the
  // image is gone, a step does nothing.
  Ref<FillImage> greenRef(&green);
  engine()
      .tweens()
      .counter([from] { return from; },
               [greenRef](int32_t v) {
                 if (FillImage* g = greenRef.get()) g->setFill(static_cast<float>(v) / 100.f);
               },
               clamp(playerScore, 0, 100), 0.4f)
      .ease(Ease::Linear)
      .owner(*this);
}

// Drops the gain that creditGems returns; call that directly when the credited amount matters.
void UiManager::AddGemsUpdate(float value) { creditGems(value); }

double UiManager::creditGems(double value) {
  GameManager& gm = GameManager::Instance.req("GameManager");
  double gained = gm.addGems(value);
  showGems();
  return gained;
}

// Credits the price before any visuals, so the gems count even when no image can fly. The images
// under gemsParent are reused in turn: with five children the index runs 0 to 4 and then returns
// to 0.
void UiManager::UpdateGemsCountTxt(Vec3 gemsposition, int32_t Price) {
  GameManager& gm = GameManager::Instance.req("GameManager");
  gm.addGems(Price);
  showGems();
  SceneObject& parent = gamePlay.gemsParent.req("gemsParent");
  if (parent.childCount() == 0) return;  // gems credited, nothing to launch
  SceneObject& gem = parent.child(gemsImageIndex);
  // Set before the gem is activated, so the position is already in place when activation happens.
  req(gem.get<GemsMove>(), "GemsMove of a gem image").startingPosition = gemsposition;
  gem.setActive(true);
  gemsImageIndex += 1;
  if (gemsImageIndex >= static_cast<int32_t>(parent.childCount())) gemsImageIndex = 0;
}

// P is the chest percentage before this win. The raised value is set at once and the meter then
// animates up from P. From 35 it is set to 70, the meter runs 35 to 70 and the next-level button
// appears; from 80 it is set to 115, the meter stops at 100 and the open-chest button appears. The
// reward at stored level 3 is 3 x 10 + 100 = 130.
Routine UiManager::GameComplete(float delay) {
  co_await waitSeconds(delay);
  GameManager& gm = GameManager::Instance.req("GameManager");
  levelComplete.panel->setActive(true);
  int32_t P = gm.chestPercentage();
  gm.set_chestPercentage(addSat(P, 35));
  int32_t L = gm.currentLevel();
  int32_t reward = mulAddSat(L, 10, 100);
  levelComplete.gemsCollectionControll->totalCash = static_cast<float>(reward);
  levelComplete.ImageChest->setFill(static_cast<float>(P) / 100.f);
  levelComplete.textPercentageChest->setText(std::to_string(clamp(P, 0, 100)) + "%");
  levelComplete.textGems->setText(std::to_string(reward));
  // These three fields are what onQuit needs to recognise this win and work out what is still
  // owed.
  levelWon_ = true;
  wonLevel_ = L;
  levelReward_ = reward;
  Ref<UiManager> self(this);
  auto& tw = engine().tweens();
  tw.sequence()
      .appendInterval(2.f)
      .append(tw.counter([P] { return P; },
                         [self](int32_t v) {
                           UiManager& ui = self.req("UiManager");
                           ui.levelComplete.ImageChest->setFill(static_cast<float>(v) / 100.f);
                           ui.levelComplete.textPercentageChest->setText(std::to_string(v) + "%");
                         },
                         clamp(addSat(P, 35), 0, 100), 1.5f))
      .owner(*this)
      .onComplete([self] {
        // Reads the percentage again instead of using P, which is the value from before the raise.
        // The value is kept unclamped, so 100 or more means a full chest, and the meter then
        // starts over at 0.
        UiManager& ui = self.req("UiManager");
        ui.engine().tweens().restart("bottomBar");
        GameManager& g = GameManager::Instance.req("GameManager");
        if (g.chestPercentage() < 100) {
          ui.levelComplete.bottomNextLevel->setActive(true);
        } else {
          ui.levelComplete.bottomOpenChest->setActive(true);
          g.set_chestPercentage(0);
        }
      });
}

void UiManager::onQuit() {
  GameManager* gm = GameManager::Instance.get();
  if (!levelWon_ || !gm || gm->currentLevel() != wonLevel_) return;  // no win on screen, or Next has stored it
  const GemsCollectionControll* flight = levelComplete.gemsCollectionControll.get();
  double owed = levelReward_;
  // A flight that reports paid leaves nothing owed; otherwise only the remainder is due, so 130
  // with 50 already credited pays 80. Without a flight component the whole reward is due.
  if (flight) owed = flight->paid() ? 0.0 : owed - flight->credited();
  if (owed > 0.0) creditGems(owed);
  // Moving the level on also makes a later call stop at the guard above, so the reward is not paid
  // twice.
  gm->set_currentLevel(addSat(wonLevel_, 1));
  engine().log().info("level complete: left on the level-complete screen; the reward is paid and the next level stored");
}

// A loss shows the chest percentage as it stands and adds nothing to it. The slider takes the
// percentage itself, not a 0..1 fraction like the chest image in GameComplete.
Routine UiManager::GameOver(float delay) {
  co_await waitSeconds(delay);
  GameManager& gm = GameManager::Instance.req("GameManager");
  levelFailed.panel->setActive(true);
  int32_t P = gm.chestPercentage();
  levelFailed.sliderChest->setValue(static_cast<float>(P));
  levelFailed.textPercentageChest->setText(std::to_string(P) + "%");
}

// SettingShow flips as the tween starts, not when it ends. It begins false, so the first call
// plays "settingDown".
void UiManager::SettingHideShow() {
  if (SettingShow) {
    engine().tweens().restart("settingUp");
    SettingShow = false;
  } else {
    engine().tweens().restart("settingDown");
    SettingShow = true;
  }
}

// ---- SafeArea ----

void SafeArea::describe(TypeBuilder<SafeArea>& t) { t.op("Refresh", &SafeArea::Refresh); }

void SafeArea::onCreate() {
  // Must come before Refresh, because ApplySafeArea requires Panel.
  Panel = object().get<UiRect>();
  Refresh();
}

Vec4 SafeArea::GetSafeArea() const { return engine().ui().safeArea(); }

void SafeArea::Refresh() {
  Vec4 r = GetSafeArea();
  // Refresh runs on every physics step, so the anchors are rewritten only when the rectangle
  // differs from the last one applied.
  if (r != LastSafeArea) ApplySafeArea(r);
}

void SafeArea::ApplySafeArea(Vec4 r) {
  LastSafeArea = r;
  Vec2 screen = engine().ui().screenSize();
  UiRect& rect = Panel.req("UiRect of the safe-area panel");
  // Anchors are fractions of the screen, from the near corner to the far one. On a 1000 x 2000
  // screen the area x 0, y 100, width 1000, height 1800 gives (0, 0.05) to (1, 0.95).
  rect.setAnchors({r.x / screen.x, r.y / screen.y}, {(r.x + r.z) / screen.x, (r.y + r.w) / screen.y});
}

// ---- OnOffLabel ----

void OnOffLabel::describe(TypeBuilder<OnOffLabel>& t) {
  t.setting("toggle", &OnOffLabel::toggle).setting("on", &OnOffLabel::on).setting("off", &OnOffLabel::off);
}

void OnOffLabel::refresh() {
  Toggle* t = toggle.get();
  UiText* label = object().get<UiText>();
  if (!t || !label) return;
  const int state = t->isOn() ? 1 : 0;
  // shown_ starts at -1, which is neither state, so the first call with a toggle and a label
  // present writes the text. A later change to the on or off string shows only after the toggle
  // flips.
  if (state == shown_) return;
  shown_ = state;
  label->setText(state ? on : off);
}
