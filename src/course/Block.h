// An activity-block set: up to four numbered blocks across the track. The character pushes the one it
// hits; the number counts down while both move ahead, then the block bursts and the score drops by it.
// A score that runs out first stalls the push: the character falls asleep and the run is lost.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class WorldText;
}  // namespace eng

// What an activity block's push shares between its tweens and their callbacks.
struct BlockPushState {
  eng::Ref<eng::SceneObject> currentBlock;
  eng::Ref<eng::SceneObject> currentBlockEffect;
  float speed = 0.f;
  int32_t value = 0;
  eng::Ref<eng::WorldText> currentNumberLabel;
  int32_t currentBlockScore = 0;
  bool stalled = false;
};

class Block : public eng::Component {
 public:
  std::vector<int32_t> totalNumbers;
  std::vector<eng::Ref<eng::WorldText>> textBlock;
  std::vector<eng::Ref<eng::WorldText>> texttotal;
  std::vector<eng::Ref<eng::SceneObject>> block;
  std::vector<eng::Ref<eng::SceneObject>> blockEffect;
  // Row r, column i: the block whose starting x block i takes.
  std::array<std::array<int32_t, 4>, 4> blockPositionsArrays{{{0, 1, 2, 3}, {1, 3, 2, 0}, {3, 2, 0, 1}, {2, 0, 3, 1}}};
  std::array<std::array<std::string, 4>, 5> nameBlocks{{{"Manicure", "Party", "Taxes", "Cooking"},
                                                        {"Haircut", "Friends", "Chatting", "Browsing"},
                                                        {"Whasing", "Cleaning", "Studying", "Shopping"},
                                                        {"Cleaning", "Party", "Taxes", "Haircut"},
                                                        {"Friends", "Cooking", "Chatting", "Shopping"}}};
  float blockspeed = 0.25f;
  bool isBlockDetect = false;
  // Seconds from a stall to the end of the run (0: the stall does not end it).
  float stallGameOverDelay = 2.f;

  using PushState = BlockPushState;

  static void describe(eng::TypeBuilder<Block>& t);
  void onStart() override;
  void DetectBlock(int32_t number);

  int32_t layoutRow() const { return row_; }
  bool stalled() const { return push_ && push_->stalled; }
  bool pushing() const { return push_ && !push_->stalled && !pushed_; }
  bool pushed() const { return pushed_; }
  // The row's block indices below n, in their order: a permutation of 0..n-1 for any n up to 4.
  static std::vector<int32_t> positionsFor(const std::array<int32_t, 4>& row, int32_t n);

 private:
  void layout();
  void countDownStep(PushState& s);
  void endOfPush(PushState& s);
  void stall(PushState& s);
  void StallOver();

  int32_t row_ = 0;
  bool pushed_ = false;
  // The one push a block makes (it is armed once); its tweens are owned by the block, so their callbacks
  // never outlive it.
  std::optional<PushState> push_;
};
