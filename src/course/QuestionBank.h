// The level's questions: when a level becomes active, each of its quiz gates gets a question of the bank, dealt by
// the level's number from the bank's own order, so the same level always asks the same and nothing is stored.
// Text and picture questions are dealt apart: level N starts at question N x `perLevel` of each (going round),
// and each gate takes the next one that fits. A level holds at most `perLevel` gates of each kind, so no question
// comes back before as many levels as the bank holds `perLevel` runs of that kind.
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
  int32_t perLevel = 7;                 // questions of one kind a level may use (not a multiple of 3: picture
                                        // kinds alternate in the bank, so each level starts on another kind)

  static void describe(eng::TypeBuilder<QuestionBank>& t);
  void onActivate() override;

  // Gives each gate under `root` the questions of level `level` (see above); returns how many got one. More
  // gates of a kind than `perLevel` is an error line: their questions would come again in the next level.
  int Deal(eng::SceneObject& root, int32_t level);

 private:
  bool fits(const BankQuestion& q, const QuestionGates& gate) const;
};
