/*
 * Turns control points into a world-space curve and answers distance, point, facing and
 * nearest-point queries on it. Queries call sync first, which compares a flat key of matrix, flags
 * and points with the one last built from, and rebuilds the segments and arc-length table only
 * when it differs. mapDistance then folds a distance into the path's length, and locate turns it
 * into a segment and parameter. A rebuild inside a const query only marks a pending notice;
 * refresh, run by the setters and each frame, delivers it.
 */
#include "platform/path/CoursePath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "platform/core/DiagLog.h"
#include "platform/scene/FaultBoundary.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

namespace {

constexpr size_t kSamples = 16;         // arc-length table entries per segment
constexpr float kKnotMin = 1e-4f;        // keeps the centripetal knots apart for coincident neighbours
constexpr float kSamePoint = 1e-5f;      // consecutive control points closer than this are one
constexpr float kMinLength = 1e-6f;      // below this the path is a single point
constexpr size_t kKeyHead = 18;          // matrix, closed, useChildren

// Five-point Gauss-Legendre on [-1, 1]: exact for the speed of a cubic to well below a micrometre.
constexpr double kGaussX[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640, 0.9061798459386640};
constexpr double kGaussW[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891, 0.2369268850561891};

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

const std::vector<std::string>& enumNames(EndOfPath*) {
  static const std::vector<std::string> names = {"Loop", "Reverse", "Stop"};
  return names;
}

// ---- Subscription ----------------------------------------------------------------------------------

PathSubscription::PathSubscription(CoursePath& path, uint32_t id) : path_(&path), id_(id) {}
PathSubscription::PathSubscription(PathSubscription&& o) noexcept : path_(o.path_), id_(o.id_) {
  o.path_.reset();
  o.id_ = 0;
}
PathSubscription& PathSubscription::operator=(PathSubscription&& o) noexcept {
  if (this != &o) {
    // Ends the subscription held until now before taking over the other; without the self check
    // above it would cancel the very one to be kept.
    reset();
    path_ = o.path_;
    id_ = o.id_;
    o.path_.reset();
    o.id_ = 0;
  }
  return *this;
}
void PathSubscription::reset() {
  if (CoursePath* p = path_.get()) p->unsubscribe(id_);
  path_.reset();
  id_ = 0;
}
bool PathSubscription::active() const { return id_ != 0 && path_; }

// ---- Path ------------------------------------------------------------------------------------------

CoursePath::CoursePath() = default;
CoursePath::~CoursePath() = default;

void CoursePath::describe(TypeBuilder<CoursePath>& t) {
  t.setting("points", &CoursePath::points);
  t.setting("useChildren", &CoursePath::useChildren);
  t.setting("closed", &CoursePath::closed);
  t.op("Refresh", &CoursePath::refresh);
}

// Flattens what shapes the curve: 16 matrix floats column by column, two flags, then x, y, z per
// point. Three points make 18 + 9 = 27 floats. keyUnchanged and build rely on this order, so all
// three must change together.
void CoursePath::readKey(std::vector<float>& key) const {
  key.clear();
  Mat4 m = placement().worldMatrix();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) key.push_back(m[c][r]);
  key.push_back(closed ? 1.f : 0.f);
  key.push_back(useChildren ? 1.f : 0.f);
  auto add = [&](const Vec3& p) { key.insert(key.end(), {p.x, p.y, p.z}); };
  if (useChildren) {
    for (const SceneObject* c : object().children())
      if (!c->destroyed()) add(c->placement().localPosition());
  } else {
    for (const Vec3& p : points) add(p);
  }
}

bool CoursePath::keyUnchanged() const {
  if (!built_ || key_.size() < kKeyHead) return false;
  size_t i = 0;
  // Checks the bound before reading, so a point added since the last build fails here; a removed
  // one is caught by the size check at the end.
  auto same = [&](float v) { return i < key_.size() && std::memcmp(&v, &key_[i++], sizeof v) == 0; };
  if (placement().worldVersion() != keyWorld_) {
    Mat4 m = placement().worldMatrix();
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        if (!same(m[c][r])) return false;
  } else {
    i = 16;  // its world pose, and so its matrix, is as it was
  }
  if (!same(closed ? 1.f : 0.f) || !same(useChildren ? 1.f : 0.f)) return false;
  auto sameAt = [&](const Vec3& p) { return same(p.x) && same(p.y) && same(p.z); };
  if (useChildren) {
    for (const SceneObject* c : object().children())
      if (!c->destroyed() && !sameAt(c->placement().localPosition())) return false;
  } else {
    for (const Vec3& p : points)
      if (!sameAt(p)) return false;
  }
  return i == key_.size();
}

// Returns false for the first build, when there was no earlier shape to differ from. Later
// rebuilds set pendingNotify_, because a const query may be the one to find the change and runs no
// callbacks itself.
bool CoursePath::sync() const {
  if (keyUnchanged()) return false;
  readKey(scratch_);
  (void)placement().position();  // read, so the world version from here on tells of any move
  keyWorld_ = placement().worldVersion();
  // Bitwise, so a NaN in the data does not force a rebuild on every query.
  bool same = built_ && scratch_.size() == key_.size() &&
              std::memcmp(scratch_.data(), key_.data(), key_.size() * sizeof(float)) == 0;
  if (same) return false;
  key_.swap(scratch_);
  bool wasBuilt = built_;
  build();
  built_ = true;
  if (wasBuilt) pendingNotify_ = true;
  return wasBuilt;
}

void CoursePath::build() const {
  located_ = false;
  Mat4 m(1.f);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m[c][r] = key_[size_t(c * 4 + r)];
  world_.clear();
  for (size_t i = kKeyHead; i + 2 < key_.size(); i += 3) {
    Vec3 p = Vec3(m * Vec4(key_[i], key_[i + 1], key_[i + 2], 1.f));
    if (!finite(p)) {
      if (!warnedPoint_) {
        warnedPoint_ = true;
        log().warning(fmt::format("CoursePath on '{}': a control point is not a finite number; it is left out", object().path()));
      }
      continue;
    }
    if (!world_.empty() && distance(world_.back(), p) <= kSamePoint) continue;
    world_.push_back(p);
  }
  // Drops trailing points that repeat the first, as the closing segment would otherwise have no
  // length.
  if (closed)
    while (world_.size() > 1 && distance(world_.back(), world_.front()) <= kSamePoint) world_.pop_back();

  segments_.clear();
  table_.clear();
  length_ = 0.f;
  const size_t n = world_.size();
  if (n < 2) return;
  const size_t count = closed ? n : n - 1;
  segments_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const Vec3 p1 = world_[i];
    const Vec3 p2 = world_[(i + 1) % n];
    // Open ends get mirrored neighbours so the curve leaves and enters its ends straight.
    const Vec3 p0 = closed ? world_[(i + n - 1) % n] : (i == 0 ? 2.f * p1 - p2 : world_[i - 1]);
    const Vec3 p3 = closed ? world_[(i + 2) % n] : (i + 2 < n ? world_[i + 2] : 2.f * p2 - p1);
    // Centripetal knot spacing: square roots of the chord lengths (no cusps or self-loops in a segment).
    const float d01 = std::max(std::sqrt(distance(p0, p1)), kKnotMin);
    const float d12 = std::max(std::sqrt(distance(p1, p2)), kKnotMin);
    const float d23 = std::max(std::sqrt(distance(p2, p3)), kKnotMin);
    // Tangents at p1 and p2 from the uneven knots, scaled by d12 so they are per unit of u. With
    // points at 0, 1 and 2 on a line, m1 = 1 * (1 - 2/2 + 1) = 1.
    const Vec3 m1 = d12 * ((p1 - p0) / d01 - (p2 - p0) / (d01 + d12) + (p2 - p1) / d12);
    const Vec3 m2 = d12 * ((p2 - p1) / d12 - (p3 - p1) / (d12 + d23) + (p3 - p2) / d23);
    // Hermite form written as a cubic: u = 0 gives p1 with velocity m1, u = 1 gives p2 with
    // velocity m2, so segments meet at the control points.
    segments_.push_back({p1, m1, 3.f * (p2 - p1) - 2.f * m1 - m2, 2.f * (p1 - p2) + m1 + m2});
  }
  table_.reserve(count * kSamples + 1);
  table_.push_back(0.f);
  double total = 0.0;
  for (const Segment& g : segments_)
    for (size_t k = 0; k < kSamples; ++k) {
      total += arcLength(g, float(k) / kSamples, float(k + 1) / kSamples);
      table_.push_back(float(total));
    }
  length_ = float(total);
  // Written as a negated comparison so a NaN length lands here too. One point stays behind for
  // pointAtDistance to return.
  if (!(length_ > kMinLength)) {
    segments_.clear();
    table_.clear();
    world_.resize(1);
    length_ = 0.f;
  }
}

// Integrates speed over u0..u1 by mapping the nodes from [-1, 1] with mid and half; the same half
// scales the sum. For 0.25..0.5, mid is 0.375 and half is 0.125.
float CoursePath::arcLength(const Segment& g, float u0, float u1) const {
  const double half = 0.5 * (double(u1) - u0), mid = 0.5 * (double(u1) + u0);
  double sum = 0.0;
  for (int i = 0; i < 5; ++i) sum += kGaussW[i] * glm::length(g.velocity(float(mid + half * kGaussX[i])));
  return float(sum * half);
}

void CoursePath::locate(float s, size_t& seg, float& u) const {
  // A follower asks for the point and then the rotation at one distance: the second finds the first's answer.
  uint32_t bits;
  std::memcpy(&bits, &s, sizeof bits);
  if (located_ && bits == locatedBits_) {
    seg = locatedSeg_;
    u = locatedU_;
    return;
  }
  const size_t intervals = table_.size() - 1;
  // upper_bound finds the first entry beyond s, so the interval starts one before it. At the full
  // length it returns the end, and the min pulls k back to the last interval. With k = 20, seg is
  // 1 and u runs from 4/16 to 5/16.
  size_t k = size_t(std::upper_bound(table_.begin(), table_.end(), s) - table_.begin());
  k = k == 0 ? 0 : std::min(k - 1, intervals - 1);
  seg = k / kSamples;
  const float u0 = float(k % kSamples) / kSamples, u1 = float(k % kSamples + 1) / kSamples;
  const float target = s - table_[k], span = table_[k + 1] - table_[k];
  const Segment& g = segments_[seg];
  u = span > 0.f ? u0 + (u1 - u0) * clamp01(target / span) : u0;
  // Newton on the arc length from the sample; the linear guess is already close, so a few steps do.
  for (int it = 0; it < 4; ++it) {
    const float f = arcLength(g, u0, u) - target;
    // Speed is the derivative of arc length, so f / v is the Newton step; a near-zero speed would
    // blow it up, hence the break.
    const float v = glm::length(g.velocity(u));
    if (std::fabs(f) < 1e-7f * std::max(1.f, length_) || !(v > 1e-8f)) break;
    u = clamp(u - f / v, u0, u1);
  }
  located_ = true;
  locatedBits_ = bits;
  locatedSeg_ = seg;
  locatedU_ = u;
}

EndOfPath CoursePath::checkedRule(EndOfPath rule) const {
  const auto v = static_cast<int32_t>(rule);
  if (v >= 0 && v <= 2) return rule;
  if (!warnedRule_) {
    warnedRule_ = true;
    log().warning(fmt::format("CoursePath on '{}': end-of-path rule {} is not Loop, Reverse or Stop; using Stop", object().path(), v));
  }
  return EndOfPath::Stop;
}

// Callers return early when there are no segments, so len is above zero and fmod is defined. A NaN
// distance counts as 0; an infinite one goes to an end under Stop and to 0 under Loop and Reverse.
float CoursePath::mapDistance(float distance, EndOfPath rule, bool& backward) const {
  backward = false;
  rule = checkedRule(rule);
  const double len = length_;
  double d = std::isnan(distance) ? 0.0 : double(distance);
  double s = 0.0;
  switch (rule) {
    case EndOfPath::Stop:
      s = clamp(d, 0.0, len);
      break;
    case EndOfPath::Loop:
      if (std::isfinite(d)) {
        // With length 10, 23 becomes 3 and -3 becomes 7; exactly 10 wraps to 0.
        s = std::fmod(d, len);
        if (s < 0) s += len;
      }
      break;
    case EndOfPath::Reverse:
      if (std::isfinite(d)) {
        // Ping-pong: a period of there and back, mirrored about 0 so negative distances run the same legs.
        s = std::fmod(d, 2.0 * len);
        if (s < 0) s += 2.0 * len;
        // With length 10, 13 folds to 7, and -3 becomes 17, then 3; both travel backward.
        if (s > len) {
          s = 2.0 * len - s;
          backward = true;
        }
      }
      break;
  }
  return clamp(float(s), 0.f, length_);
}

Vec3 CoursePath::pointAtDistance(float distance, EndOfPath rule) const {
  sync();
  // With no segments the path is its one remaining point, or the object's position when no point
  // is left.
  if (segments_.empty()) return world_.empty() ? placement().position() : world_.front();
  bool backward = false;
  size_t seg = 0;
  float u = 0.f;
  locate(mapDistance(distance, rule, backward), seg, u);
  return segments_[seg].at(u);
}

Quat CoursePath::rotationAtDistance(float distance, EndOfPath rule) const {
  sync();
  const Quat own = placement().rotation();
  if (segments_.empty()) return own;
  bool backward = false;
  size_t seg = 0;
  float u = 0.f;
  locate(mapDistance(distance, rule, backward), seg, u);
  Vec3 dir = segments_[seg].velocity(u);
  if (backward) dir = -dir;
  return lookRotation(dir, kVecUp, own);
}

// Finds the nearest sample chord, then refines on the curve itself. A path without segments or a
// non-finite x gives 0.
float CoursePath::closestDistance(const Vec3& x) const {
  sync();
  if (segments_.empty() || !finite(x)) return 0.f;
  // Coarse: the nearest chord of the sample polyline.
  const size_t intervals = table_.size() - 1;
  auto sampleAt = [&](size_t k) {
    return k == intervals ? segments_.back().at(1.f) : segments_[k / kSamples].at(float(k % kSamples) / kSamples);
  };
  size_t best = 0;
  float bestT = 0.f, bestD2 = INFINITY;
  Vec3 a = sampleAt(0);
  for (size_t k = 0; k < intervals; ++k) {
    const Vec3 b = sampleAt(k + 1);
    const Vec3 ab = b - a;
    const float l2 = glm::dot(ab, ab);
    const float t = l2 > 0.f ? clamp01(glm::dot(x - a, ab) / l2) : 0.f;
    const Vec3 q = a + t * ab - x;
    const float d2 = glm::dot(q, q);
    if (d2 < bestD2) {
      bestD2 = d2;
      best = k;
      bestT = t;
    }
    a = b;
  }
  // Fine: Newton on the squared distance along the curve, kept inside the chosen interval and its
  // neighbour when the chord's end was nearest.
  auto refine = [&](size_t k, float t, float& d2) {
    const Segment& g = segments_[k / kSamples];
    const float u0 = float(k % kSamples) / kSamples, u1 = float(k % kSamples + 1) / kSamples;
    float u = u0 + t * (u1 - u0);
    for (int it = 0; it < 6; ++it) {
      const Vec3 r = g.at(u) - x, v = g.velocity(u);
      // Half the first and second derivatives of the squared distance; the halves cancel in the
      // step. A curvature that is not positive could steer towards a maximum, so the loop stops
      // there.
      const float grad = glm::dot(v, r);
      const float curv = glm::dot(g.acceleration(u), r) + glm::dot(v, v);
      if (!(curv > 1e-12f)) break;
      const float next = clamp(u - grad / curv, u0, u1);
      if (std::fabs(next - u) < 1e-7f) break;
      u = next;
    }
    const Vec3 r = g.at(u) - x;
    d2 = glm::dot(r, r);
    return table_[k] + arcLength(g, u0, u);
  };
  float d2 = 0.f;
  float s = refine(best, bestT, d2);
  // A nearest spot at a chord's end may belong to the adjoining interval, so that one is refined
  // from the shared sample and wins only if closer. On a closed path with 16 intervals, interval 0
  // looks back to (0 + 16 - 1) % 16 = 15.
  const bool lo = bestT <= 0.f && (best > 0 || closed), hi = bestT >= 1.f && (best + 1 < intervals || closed);
  if (lo || hi) {
    const size_t other = lo ? (best + intervals - 1) % intervals : (best + 1) % intervals;
    float d2o = 0.f;
    const float so = refine(other, lo ? 1.f : 0.f, d2o);
    if (d2o < d2) s = so;
  }
  s = clamp(s, 0.f, length_);
  return closed && s >= length_ ? 0.f : s;
}

float CoursePath::length() const {
  sync();
  return length_;
}

void CoursePath::setPoints(std::vector<Vec3> localPoints) {
  points = std::move(localPoints);
  refresh();
}
void CoursePath::setClosed(bool on) {
  closed = on;
  refresh();
}
void CoursePath::setUseChildren(bool on) {
  useChildren = on;
  refresh();
}

void CoursePath::refresh() {
  sync();
  // A change made by a callback is not delivered recursively; it stays pending until a later
  // refresh.
  if (pendingNotify_ && notifying_ == 0) notify();
}

// Picks up changes no setter announced, such as a moved object, a moved child or points edited
// directly.
void CoursePath::onFrame(float) { refresh(); }

PathSubscription CoursePath::subscribe(Component& subscriber, std::function<void()> onChanged) {
  sync();  // the shape seen now is the baseline; only later changes notify
  const uint32_t id = nextSub_++;
  subs_.push_back({id, Ref<Component>(&subscriber), std::move(onChanged)});
  return PathSubscription(*this, id);
}

size_t CoursePath::subscriberCount() const {
  return size_t(std::count_if(subs_.begin(), subs_.end(), [](const Subscriber& s) { return s.id != 0 && s.owner; }));
}

// During a walk the entry is only marked with id 0, since erasing would shift the indices notify
// steps through; notify removes it at the end.
void CoursePath::unsubscribe(uint32_t id) {
  for (auto& s : subs_)
    if (s.id == id) {
      s.id = 0;
      s.fn = nullptr;  // the running call holds its own copy
    }
  if (notifying_ == 0) std::erase_if(subs_, [](const Subscriber& s) { return s.id == 0; });
}

void CoursePath::notify() {
  // Cleared before the callbacks, so a change one of them makes sets it again and is not lost.
  pendingNotify_ = false;
  ++notifying_;
  // Subscribers added during the walk wait for the next change.
  const size_t n = subs_.size();
  for (size_t i = 0; i < n; ++i) {
    if (subs_[i].id == 0) continue;
    Component* owner = subs_[i].owner.get();
    if (!owner || owner->object().destroyed()) {
      subs_[i].id = 0;
      continue;
    }
    // Copied because the callback may subscribe, which can reallocate subs_, or unsubscribe
    // itself, which empties the stored function.
    std::function<void()> fn = subs_[i].fn;
    guarded(log(), owner, "path changed", [&] { fn(); });
  }
  --notifying_;
  if (notifying_ == 0) std::erase_if(subs_, [](const Subscriber& s) { return s.id == 0 || !s.owner; });
}

}  // namespace eng
