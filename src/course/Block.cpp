#include "course/Block.h"

#include <cmath>

#include "core/GameManager.h"
#include "platform/core/Rng.h"
#include "platform/engine/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiText.h"
#include "player/PlayerController.h"

using namespace eng;

namespace {
constexpr const char* kMoveId = "blockMovement";
}

void Block::describe(TypeBuilder<Block>& t) {
  t.setting("totalNumbers", &Block::totalNumbers)
      .setting("textBlock", &Block::textBlock)
      .setting("texttotal", &Block::texttotal)
      .setting("block", &Block::block)
      .setting("blockEffect", &Block::blockEffect)
      .setting("blockspeed", &Block::blockspeed)
      .setting("stallGameOverDelay", &Block::stallGameOverDelay);
  // stall schedules StallOver by this text, so the two must stay the same.
  t.op("DetectBlock", &Block::DetectBlock).op("StallOver", &Block::StallOver);
}

void Block::onStart() { layout(); }

std::vector<int32_t> Block::positionsFor(const std::array<int32_t, 4>& row, int32_t n) {
  // A block whose own entry names a place the set has keeps it; the places left over go to the others,
  // in order, so the layout stays a permutation of the set's own places.
  std::vector<int32_t> out(static_cast<size_t>(n), -1);
  std::array<bool, 4> taken{};
  for (int32_t i = 0; i < n; ++i) {
    int32_t p = row[static_cast<size_t>(i)];
    if (p >= 0 && p < n && !taken[static_cast<size_t>(p)]) {
      out[static_cast<size_t>(i)] = p;
      taken[static_cast<size_t>(p)] = true;
    }
  }
  int32_t next = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (out[static_cast<size_t>(i)] >= 0) continue;
    while (taken[static_cast<size_t>(next)]) ++next;
    out[static_cast<size_t>(i)] = next;
    taken[static_cast<size_t>(next)] = true;
  }
  return out;
}

void Block::layout() {
  const int32_t n = static_cast<int32_t>(totalNumbers.size());
  if (n < 1 || n > 4) throw ContentFault("Block: a set has 1 to 4 blocks, this one " + std::to_string(n));
  row_ = rng().range(0, n);
  std::vector<float> xs;
  for (int32_t i = 0; i < n; ++i) {
    at(textBlock, i)->setText(nameBlocks[static_cast<size_t>(row_)][static_cast<size_t>(i)]);
    int32_t raise = rng().range(5, 15);
    // The raised number is stored back, since DetectBlock later takes the length and cost of the
    // push from it.
    totalNumbers[static_cast<size_t>(i)] = addSat(totalNumbers[static_cast<size_t>(i)], raise);
    at(texttotal, i)->setText(std::to_string(totalNumbers[static_cast<size_t>(i)]));
    // Every starting x is collected before a block moves; reading them in the last loop would pick
    // up places already changed. With {1, 2, 0}, block 0 goes to block 1's x, block 1 to block 2's
    // and block 2 to block 0's.
    xs.push_back(at(block, i)->placement().position().x);
  }
  Vec3 first = at(block, 0)->placement().position();
  // The table names blocks a smaller set lacks: those blocks take the places left over.
  std::vector<int32_t> from = positionsFor(blockPositionsArrays[static_cast<size_t>(row_)], n);
  for (int32_t i = 0; i < n; ++i)
    at(block, i)->placement().setPosition({xs[static_cast<size_t>(from[static_cast<size_t>(i)])], first.y, first.z});
}

void Block::DetectBlock(int32_t number) {
  if (isBlockDetect) return;
  // A number outside the set is bad wiring: refuse it before anything changes, the set still armed.
  const long long n = static_cast<long long>(totalNumbers.size());
  if (number < 0 || number >= n || number >= static_cast<long long>(block.size()) ||
      number >= static_cast<long long>(blockEffect.size()) || number >= static_cast<long long>(texttotal.size()))
    throw ContentFault("Block: DetectBlock(" + std::to_string(number) + ") outside a set of " + std::to_string(n));
  GameManager& gm = GameManager::Instance.req("GameManager");
  PlayerController& pc = PlayerController::Instance.req("PlayerController");
  SceneObject& blk = block[static_cast<size_t>(number)].req("block");
  SceneObject& fx = blockEffect[static_cast<size_t>(number)].req("blockEffect");
  WorldText& label = texttotal[static_cast<size_t>(number)].req("texttotal");
  // From here the set is spent and later hits return at the top. The references are fetched first,
  // so a failure there leaves it armed.
  isBlockDetect = true;
  PushState& state = push_.emplace();

  gm.VibrationMobile(HapticTypes::LightImpact);
  // Kept for endOfPush, which puts it back; a stalled push leaves the player at blockspeed.
  state.speed = pc.speed;
  pc.speed = blockspeed;
  pc.CanMoveLeftRight = false;
  pc.PlayAnimation("Pushing");

  state.currentBlock = &blk;
  state.currentBlockEffect = &fx;
  state.currentNumberLabel = &label;
  const int32_t s = totalNumbers[static_cast<size_t>(number)];
  state.currentBlockScore = s;

  blk.setParent(nullptr, true);
  fx.setParent(nullptr, true);
  Vec3 b = blk.placement().position();
  Vec3 p = pc.placement().position();
  // d is both the distance along z and the duration, so a bigger number takes longer at the same
  // average pace: 20 gives d = 1, 40 gives d = 2.
  const float d = static_cast<float>(s) * 0.05f;
  fx.placement().setPosition({b.x, b.y + 1.5f, b.z + d});

  TweenSystem& tw = engine().tweens();
  tw.move(pc.object(), {p.x, p.y, p.z + d}, d).id(kMoveId);
  tw.move(blk, {b.x, b.y, b.z + d}, d).id(kMoveId).owner(*this).onComplete([this] { endOfPush(*push_); });
  state.value = 0;
  tw.counter([this] { return push_->value; }, [this](int32_t v) { push_->value = v; }, s, d)
      .ease(Ease::Linear)
      .id(kMoveId)
      .owner(*this)
      .onUpdate([this] { countDownStep(*push_); })
      .onComplete([this] {
        // The score is untouched while the number runs down; the whole amount comes off once,
        // here, and a stalled push costs nothing.
        if (push_->stalled) return;
        PlayerController& player = PlayerController::Instance.req("PlayerController");
        player.PlayerScore -= static_cast<float>(push_->currentBlockScore);
      });
}

void Block::countDownStep(PushState& s) {
  if (WorldText* label = s.currentNumberLabel.get()) label->setText(std::to_string(s.currentBlockScore - s.value));
  if (s.stalled) return;
  PlayerController& pc = PlayerController::Instance.req("PlayerController");
  // PlayerScore still holds its value from before the push, so the remainder is worked out from
  // value: a score of 12 against a block of 20 stalls at 12, with 8 left on the label.
  if (pc.PlayerScore - static_cast<float>(s.value) <= 0.f) stall(s);
}

void Block::stall(PushState& s) {
  s.stalled = true;
  engine().tweens().pause(kMoveId);
  PlayerController::Instance->PlayAnimation("Sleep");
  GameManager::Instance->PlaySound("Lose");
  if (stallGameOverDelay > 0.f) invoke("StallOver", stallGameOverDelay);
}

void Block::endOfPush(PushState& s) {
  if (s.stalled) return;
  // The block's move and the count-down end on the same update, in either order: a count-down that
  // would run the score out on its last step stalls the push instead of finishing it.
  PlayerController& pc = PlayerController::Instance.req("PlayerController");
  if (pc.PlayerScore - static_cast<float>(s.currentBlockScore) <= 0.f) {
    // The full number makes countDownStep write 0 and take its stall branch, so a score of 20 does
    // not get past a block of 20.
    s.value = s.currentBlockScore;
    countDownStep(s);
    return;
  }
  pushed_ = true;
  s.currentBlock->setActive(false);
  s.currentBlockEffect->setActive(true);
  GameManager::Instance->PlaySound("Explosion");
  pc.CanMoveForword = true;
  pc.CanMoveLeftRight = true;
  pc.speed = s.speed;
  pc.BackToWalkAnimation();
}

// A stalled push has no way on; the run ends as lost, as a deadly hazard would end it.
void Block::StallOver() {
  GameManager& gm = GameManager::Instance.req("GameManager");
  // Something else may have ended the run during the delay, and it must not be ended twice.
  if (gm.isGameOver) return;
  gm.isGameOver = true;
  gm.GameOver();
}
