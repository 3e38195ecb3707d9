// Runs the game scene: picks the level layout, starts the run on tap, reports progression, ends a level
// as complete or over, replays or moves on. Holds the run flags and shared UI references.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/TypeRegistry.h"

class UiManager;
class AudioManager;
namespace eng {
class UiText;
enum class ProgressionStatus;
}

enum class HapticTypes { LightImpact };
const std::vector<std::string>& enumNames(HapticTypes*);

// A level record kept as data; nothing reads it at run time.
struct LevelManager {
  std::shared_ptr<const eng::ObjectTemplate> levelPreb;
  eng::Color fog{1.f};
  static void describe(eng::RecordBuilder<LevelManager>& r);
};

class GameManager : public eng::Component {
 public:
  static eng::Ref<GameManager> Instance;

  bool IsCollidedWithWall = false;
  eng::Ref<UiManager> uiManager;
  std::vector<eng::Ref<eng::SceneObject>> AllLevels;
  bool isGameStart = false;
  bool isGameOver = false;
  bool isPlayerReachAtTarget = false;
  eng::Ref<eng::SceneObject> targetPoint;
  eng::Vec3 startingPoint{0.f};
  eng::Ref<eng::SceneObject> questionPanel;
  eng::Ref<eng::SceneObject> continueButton;
  eng::Ref<eng::UiText> textQuestion;
  eng::Ref<eng::SceneObject> QuestionLargeMark, QuestionRedMark, QuestionGreenMark;
  eng::Ref<eng::UiText> PraiseText;
  std::vector<std::string> PraiseMessage;
  // Declared for the scene; nothing reads them.
  bool IsGameComplete = false;
  // The score the last progression event reported: the end screens still show it once the character is gone
  // (a clean-up volume below the bridge takes it after the fall).
  std::optional<float> reportedScore;
  eng::Ref<AudioManager> audioManager;
  std::vector<LevelManager> levelManamger;
  eng::Ref<eng::SceneObject> levelObject, goodEffectExplosion, badEffectExplosion, cashEffects, emojiHappy, EmojiAngry;
  int32_t totalTarget = 0, achiveTarget = 0;

  static void describe(eng::TypeBuilder<GameManager>& t);

  // Profile properties: every access is one store read or write.
  int32_t currentLevel() const;
  void set_currentLevel(int32_t v);
  int32_t chestPercentage() const;
  void set_chestPercentage(int32_t v);
  float totalGems() const;
  void set_totalGems(float v);
  // The gem total is a 32-bit float: whole gems are exact up to 2^24 (profile::kMaxGems), so a gain stops
  // the total there instead of being rounded away. Computed in double; returns what the stored total gained.
  double addGems(double amount);
  bool music() const;
  void set_music(bool on);
  bool sound() const;
  void set_sound(bool on);
  bool vibration() const;
  void set_vibration(bool on);
  int32_t offlineReward() const;
  void set_offlineReward(int32_t v);
  int32_t PowerPlayer() const;
  void set_PowerPlayer(int32_t v);

  void onCreate() override;
  void onStart() override;
  void onFrame(float dt) override;

  void TaptoPlay();
  void GameComplete();
  void GameOver();
  void Replay();
  void Next();
  void PlaySound(const std::string& name);
  void VibrationMobile(HapticTypes kind);
  void ShowPraiseText();
  void HideQuestionImg(eng::SceneObject* image);
  void SwivelPlay(const std::string& id);
  void playbgsound();

 private:
  void Initilize();
  void sendProgression(eng::ProgressionStatus status);
};

// Sets the scene's fog for its level before the first frame.
class ChangeEnvironment : public eng::Component {
 public:
  eng::Color FogColor{0.5f, 0.6f, 0.7f, 1.f};
  eng::Vec2 FogNearFar{20.f, 60.f};
  static void describe(eng::TypeBuilder<ChangeEnvironment>& t);
  void onStart() override;
};

// The platform's default float-to-text form: up to seven significant digits, no trailing zeros.
std::string floatText(float v);
