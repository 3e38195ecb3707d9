// The game's screens: menu with settings, the HUD (level labels, gems, progress, stage bar), and the
// level-complete and level-failed screens with the chest meter. SafeArea fits a panel to the safe area.
#pragma once
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Routine.h"

namespace eng {
// Ref members need only these names; the .cpp includes the full types.
class UiText;
class RichText;
class Slider;
class Toggle;
class FillImage;
class UiRect;
}  // namespace eng
class GemsCollectionControll;

class UiManager : public eng::Component {
 public:
  struct Menu {
    eng::Ref<eng::SceneObject> panel;
    // Optional; when set, Initilize shows it in place of panel.
    eng::Ref<eng::SceneObject> panelOfflineReward;
    eng::Ref<eng::Toggle> music;
    eng::Ref<eng::Toggle> sound;
    eng::Ref<eng::Toggle> vibration;
    static void describe(eng::RecordBuilder<Menu>& r);
  };
  struct GamePlay {
    eng::Ref<eng::SceneObject> panel;
    eng::Ref<eng::SceneObject> gemsParent;
    eng::Ref<eng::SceneObject> gemsTargetPosition;
    eng::Ref<eng::RichText> textCurrentLevel;
    // Optional; without it textCurrentLevel carries the whole "Level : N" text.
    eng::Ref<eng::RichText> textNextLevel;
    eng::Ref<eng::RichText> textGems;
    eng::Ref<eng::Slider> sldrLevel;
    eng::Ref<eng::UiText> HealthBarCounter;
    eng::Ref<eng::FillImage> imgStagesRed;
    // Eased toward the score by a tween, while imgStagesRed is set at once.
    eng::Ref<eng::FillImage> imgStagesGreen;
    eng::Ref<eng::UiText> textStages;
    eng::Ref<eng::FillImage> levelBar;
    eng::Color colorSleepy{1.f}, colorLazy{1.f}, colorAwake{1.f}, colorActive{1.f}, colorHyper{1.f};
    static void describe(eng::RecordBuilder<GamePlay>& r);
  };
  struct LevelComplete {
    eng::Ref<eng::SceneObject> panel;
    eng::Ref<eng::SceneObject> bottomNextLevel;
    eng::Ref<eng::SceneObject> bottomOpenChest;
    eng::Ref<GemsCollectionControll> gemsCollectionControll;
    eng::Ref<eng::RichText> textPercentageChest;
    eng::Ref<eng::RichText> textGems;
    eng::Ref<eng::FillImage> ImageChest;
    static void describe(eng::RecordBuilder<LevelComplete>& r);
  };
  struct LevelFailed {
    eng::Ref<eng::SceneObject> panel;
    eng::Ref<eng::RichText> textPercentageChest;
    // Given the chest value in percent, not as a fraction like ImageChest.
    eng::Ref<eng::Slider> sliderChest;
    static void describe(eng::RecordBuilder<LevelFailed>& r);
  };

  Menu menu;
  GamePlay gamePlay;
  LevelComplete levelComplete;
  LevelFailed levelFailed;
  eng::Ref<eng::SceneObject> stageSliderPosition;
  // Fraction of the way still ahead, kept from frame to frame for when it cannot be worked out
  // anew.
  float percentagePlayer = 0.f;
  // Child of gemsParent to launch next; returns to 0 after the last child.
  int32_t gemsImageIndex = 0;
  // True after the settingDown tween was started, false after settingUp; SettingHideShow flips it
  // on each call.
  bool SettingShow = false;

  static void describe(eng::TypeBuilder<UiManager>& t);
  void onStart() override { Initilize(); }
  void onFrame(float) override { DistanceBarControll(); }

  void Initilize();
  void DistanceBarControll();
  void SetStagesBar(int32_t playerScore);
  void AddGemsUpdate(float value);
  // Credits gems (computed in double) and shows the total; returns what the stored total gained.
  double creditGems(double value);
  void UpdateGemsCountTxt(eng::Vec3 gemsposition, int32_t Price);
  eng::Routine GameComplete(float delay);
  eng::Routine GameOver(float delay);
  void SettingHideShow();
  // Leaving the game (quit, a page that goes away) while the level-complete screen is up keeps the win: the
  // part of the level reward not yet landed is paid and the next level stored, as Next would have.
  void onQuit() override;

 private:
  void showGems();
  bool levelWon_ = false;
  int32_t wonLevel_ = 0;
  int32_t levelReward_ = 0;
};

class SafeArea : public eng::Component {
 public:
  eng::Ref<eng::UiRect> Panel;
  // Starts at zero, so the first real rectangle differs and is applied.
  eng::Vec4 LastSafeArea{0.f};  // x, y, width, height in pixels

  static void describe(eng::TypeBuilder<SafeArea>& t);
  void onCreate() override;
  // Polled, so a change of the safe area is noticed without any event.
  void onPhysicsStep(float) override { Refresh(); }
  void Refresh();
  eng::Vec4 GetSafeArea() const;
  void ApplySafeArea(eng::Vec4 r);
};

// Whole numbers as the screens show them: the gem total cut toward zero.
std::string gemsText(float total);

// Says a toggle's state in words ("On" / "Off") in the label on its object, so a setting reads without
// knowing what the check box means.
class OnOffLabel : public eng::Component {
 public:
  eng::Ref<eng::Toggle> toggle;
  std::string on = "On";
  std::string off = "Off";

  static void describe(eng::TypeBuilder<OnOffLabel>& t);
  void onActivate() override { refresh(); }
  void onFrame(float) override { refresh(); }

 private:
  void refresh();
  int shown_ = -1;
};
