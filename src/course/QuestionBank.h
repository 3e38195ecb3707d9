// The level's questions: when a level becomes active, each of its quiz gates gets a question of the bank,
// drawn at random and never the same one twice in the level.
#pragma once
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

class QuestionGates;

struct BankQuestion {
  std::string text;                  // shown in the HUD for a text question; a caption for a picture question
  std::string picture;               // a child of the bank's `pictures` holder: this is a picture question
  std::vector<std::string> answers;  // the right answer first, then wrong ones
  static void describe(eng::RecordBuilder<BankQuestion>& r);
};

class QuestionBank : public eng::Component {
 public:
  std::vector<BankQuestion> questions;
  eng::Ref<eng::SceneObject> pictures;  // holder whose children are the question pictures, found by name
  eng::Ref<eng::SceneObject> course;    // where the gates stand; by default this object's parent

  static void describe(eng::TypeBuilder<QuestionBank>& t);
  void onActivate() override;

  // Gives each gate under `root` a question not used before in this draw; returns how many got one.
  int Deal(eng::SceneObject& root);

 private:
  bool fits(const BankQuestion& q, const QuestionGates& gate) const;
};
