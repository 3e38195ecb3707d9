// A smooth course curve (centripetal Catmull-Rom) through control points, measured by arc length so a
// travelled distance maps to a point and a facing; it moves with its object's placement.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace eng {

template <class T>
class TypeBuilder;
class CoursePath;

// What a distance past the path's ends means.
enum class EndOfPath : int32_t { Loop = 0, Reverse = 1, Stop = 2 };
const std::vector<std::string>& enumNames(EndOfPath*);

// Ends the subscription when it goes (or on reset); safe after the path itself is gone.
class PathSubscription {
 public:
  PathSubscription() = default;
  PathSubscription(PathSubscription&& o) noexcept;
  PathSubscription& operator=(PathSubscription&& o) noexcept;
  PathSubscription(const PathSubscription&) = delete;
  PathSubscription& operator=(const PathSubscription&) = delete;
  ~PathSubscription() { reset(); }
  void reset();
  bool active() const;

 private:
  friend class CoursePath;
  PathSubscription(CoursePath& path, uint32_t id);
  Ref<CoursePath> path_;
  uint32_t id_ = 0;
};

class CoursePath : public Component {
 public:
  // Settings: control points relative to the object, or the children's local positions in order.
  std::vector<Vec3> points;
  bool useChildren = false;
  bool closed = false;

  CoursePath();
  ~CoursePath() override;
  static void describe(TypeBuilder<CoursePath>& t);

  // World point and facing (forward along the direction of travel, up = world up) at a travelled distance.
  Vec3 pointAtDistance(float distance, EndOfPath rule = EndOfPath::Loop) const;
  Quat rotationAtDistance(float distance, EndOfPath rule = EndOfPath::Loop) const;
  // Travelled distance (0..length) of the path point closest to a world point.
  float closestDistance(const Vec3& worldPoint) const;
  // Total arc length in world units.
  float length() const;

  // Changing the shape in code notifies subscribers at once.
  void setPoints(std::vector<Vec3> localPoints);
  void setClosed(bool on);
  void setUseChildren(bool on);
  // Re-reads points, children and placement now; notifies subscribers if anything moved.
  void refresh();

  // `onChanged` runs after the points or the placement change, while `subscriber` exists.
  [[nodiscard]] PathSubscription subscribe(Component& subscriber, std::function<void()> onChanged);
  size_t subscriberCount() const;

  void onFrame(float dt) override;

 private:
  friend class PathSubscription;
  struct Segment {
    Vec3 c0, c1, c2, c3;  // c0 + c1 u + c2 u^2 + c3 u^3, u in 0..1
    Vec3 at(float u) const { return c0 + u * (c1 + u * (c2 + u * c3)); }
    Vec3 velocity(float u) const { return c1 + u * (2.f * c2 + u * (3.f * c3)); }
    Vec3 acceleration(float u) const { return 2.f * c2 + (6.f * u) * c3; }
  };
  struct Subscriber {
    uint32_t id;
    Ref<Component> owner;
    std::function<void()> fn;
  };

  // Rebuilds when the shape key (world matrix, points, children) moved; true if it did.
  bool sync() const;
  void build() const;
  void readKey(std::vector<float>& key) const;
  // The key as it would read now equals key_, bit for bit; compared as it is read, with the matrix read
  // only when the path's world may have moved since key_ was taken.
  bool keyUnchanged() const;
  void shapeChanged();
  void notify();
  void unsubscribe(uint32_t id);
  // Maps a distance to 0..length under the rule; backward: travel runs against the path there.
  float mapDistance(float distance, EndOfPath rule, bool& backward) const;
  EndOfPath checkedRule(EndOfPath rule) const;
  // Segment index and parameter of an arc length in 0..length.
  void locate(float s, size_t& seg, float& u) const;
  float arcLength(const Segment& g, float u0, float u1) const;

  mutable std::vector<float> key_;       // what the cached curve was built from
  mutable std::vector<float> scratch_;   // the current key, reused
  mutable uint32_t keyWorld_ = 0;        // the path object's world version when key_ was last read
  mutable std::vector<Vec3> world_;      // world control points, consecutive duplicates removed
  mutable std::vector<Segment> segments_;
  mutable std::vector<float> table_;     // arc length at each sample, kSamples per segment
  mutable float length_ = 0.f;
  // The last arc length located and where it fell, until the curve is built again.
  mutable bool located_ = false;
  mutable uint32_t locatedBits_ = 0;
  mutable size_t locatedSeg_ = 0;
  mutable float locatedU_ = 0.f;
  mutable bool built_ = false;
  mutable bool pendingNotify_ = false;
  mutable bool warnedRule_ = false;
  mutable bool warnedPoint_ = false;
  std::vector<Subscriber> subs_;
  uint32_t nextSub_ = 1;
  int notifying_ = 0;
};

}  // namespace eng
