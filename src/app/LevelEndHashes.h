// `--physics-hash FILE`: one line at the end of each frame in which a level ended (the game reported it
// complete or failed), with the bit-exact fingerprint of the physics world and the trace's hash so far:
//   end 1 level 0 complete frame 2051 bodies 14 physics 0123456789abcdef trace fedcba9876543210
// (`trace -` without --trace). Pinned in tests/goldens/ and compared between compilers.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Engine;
}

namespace app {

class LevelEndHashes {
 public:
  LevelEndHashes() = default;
  LevelEndHashes(const LevelEndHashes&) = delete;
  LevelEndHashes& operator=(const LevelEndHashes&) = delete;
  ~LevelEndHashes();

  // Opens the file ("-" is standard output) and starts listening to the engine's level ends. Returns false
  // with a message when the file cannot be written.
  bool open(eng::Engine& engine, const std::string& path, std::string& error);
  // Stops listening (before the engine goes).
  void detach();
  // After each frame: writes the lines of the levels that ended in it.
  void frameDone();
  // False with a message when any line could not be written (a full disk, /dev/full): a file of hashes with
  // lines missing must not pass for a whole one.
  bool written(std::string& error) const;

 private:
  struct End {
    std::string level;
    bool complete = false;
  };
  eng::Engine* engine_ = nullptr;
  std::FILE* file_ = nullptr;
  bool ownFile_ = false;
  std::vector<End> pending_;
  int ends_ = 0;
  std::string path_;
  int writeErrno_ = 0;  // the first failed write's error
  int listener_ = 0;
};

}  // namespace app
