// A quiz gate: a question in the HUD and two or three glass answer windows, one of them right.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class WorldText;
class BreakablePane;
class Material;
class MeshRenderer;
}  // namespace eng

class QuestionGates : public eng::Component {
 public:
  static constexpr float kAnswerScore = 5.f;  // a right window gains it, a wrong one loses it

  std::string stringQuestion;
  bool IsQuestionImg = false;
  eng::Ref<eng::SceneObject> IshowQuestionImg;
  // Entry 0 is the right answer; the windows show the entries in shuffled order.
  std::vector<std::string> stringAnswer;
  std::vector<eng::Ref<eng::WorldText>> textAnswer;  // labels on the windows, in the world
  std::vector<eng::Ref<eng::WorldText>> ShadowtextAnswer;
  // Shares its numbering with AnswerWindowTop; CheckAnswer refuses a number outside either list.
  std::vector<eng::Ref<eng::BreakablePane>> AnswerWindow;
  std::vector<eng::Ref<eng::SceneObject>> AnswerWindowTop;
  // Indexed by answer, so a material moves along with its text.
  std::vector<eng::Ref<eng::Material>> mtrAnswer;
  // Entry 0 is for a right choice, entry 1 for a wrong one.
  std::vector<eng::Ref<eng::Material>> mtrAfterBreak;
  std::vector<eng::Ref<eng::MeshRenderer>> meshAnswerRenderer;
  // Row r, column i: the answer shown by window i. Each row must keep 0 in column r, or
  // CheckAnswer would reward the wrong window.
  std::array<std::array<int32_t, 3>, 3> blockPositionsArrays3{{{0, 1, 2}, {1, 0, 2}, {2, 1, 0}}};
  std::array<std::array<int32_t, 2>, 2> blockPositionsArrays2{{{0, 1}, {1, 0}}};
  int32_t randomCorrectPostion = 0;
  int32_t currentWindowSelect = 0;
  // Set by the first valid choice; it also makes QuestionBank pass over the gate.
  bool isPassfromGate = false;
  std::vector<eng::Ref<eng::MeshRenderer>> renderersObjects;
  // Parallel to renderersObjects: entry i replaces the material of renderer i before its fade.
  std::vector<eng::Ref<eng::Material>> materialObjects;
  bool isCorrectAnswer = false;
  eng::Vec3 windowPosition{0.f};

  static void describe(eng::TypeBuilder<QuestionGates>& t);
  void onStart() override;

  void ShowQuestionMarkLarge();
  void ShowQuestion();
  void HideQuestion();
  void CheckAnswer(int32_t number);
  void BreakWindow(eng::Material* mtr);

 private:
  void Block2();
  void Block3();
  void HideAnswerWindowTop(int32_t number);
  void ShowEmoji(eng::SceneObject& parent);
  void EffectControll();
};
