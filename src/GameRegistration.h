#pragma once
namespace game {
// Registers the game's component types (idempotent).
void registerTypes();
}  // namespace game
