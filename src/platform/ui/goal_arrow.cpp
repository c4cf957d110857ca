#include "platform/ui/goal_arrow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/goal_search.h"
#include "platform/render/render_components.h"
#include "platform/ui/widget_describe.h"

namespace engine {

void CoursePoint::describe(TypeBuilder<CoursePoint>& t) {
  t.field("order", &CoursePoint::order);
}
KERB_COMPONENT(CoursePoint)

void GoalArrow::describe(TypeBuilder<GoalArrow>& t) {
  describe_widget(t);
  t.field("from", &GoalArrow::from)
      .field("toward_tag", &GoalArrow::toward_tag)
      .field("toward_type", &GoalArrow::toward_type)
      .field("arrow_color", &GoalArrow::arrow_color)
      .field("hide_under", &GoalArrow::hide_under)
      .optional()
      .field("look_along", &GoalArrow::look_along)
      .field("first_type", &GoalArrow::first_type)
      .check([](GoalArrow& g, LoadContext& ctx) {
        if (!(g.look_along >= 0.0f)) ctx.fail("look_along must not be below 0");
      });
}
KERB_COMPONENT(GoalArrow)

GameObject* GoalArrow::target() {
  if (!from) return nullptr;
  if (!first_type.empty())
    if (GameObject* first = nearest_enabled(scene(), from->position(), first_type)) return first;
  return nearest_goal(scene(), from->position(), toward_tag, toward_type);
}

bool GoalArrow::hidden() const {
  return std::any_of(hide_under.begin(), hide_under.end(),
                     [](const GameObject* o) { return o && o->active(); });
}

namespace {

glm::vec2 flat(const glm::vec3& p) {
  return {p.x, p.z};
}

// The nearest point to `p` on the segment a–b, as a share of the way from a.
float share_along(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  return len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
}

// The segment of `line` nearest to `p`: its index and the share along it. Ties go
// to the later segment, so a point where two meet counts as on the way on.
void nearest_on(const std::vector<glm::vec2>& line, glm::vec2 p, std::size_t& seg, float& t) {
  float best = std::numeric_limits<float>::max();
  seg = 0;
  t = 0.0f;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const float s = share_along(p, line[i], line[i + 1]);
    const glm::vec2 q = line[i] + (line[i + 1] - line[i]) * s;
    const float d = glm::dot(p - q, p - q);
    if (d <= best + 1e-6f) {
      best = d;
      seg = i;
      t = s;
    }
  }
}

}  // namespace

bool GoalArrow::along_course(const glm::vec3& here, const glm::vec3& goal, glm::vec3& aim,
                             float& distance) {
  std::vector<std::pair<int, glm::vec2>> points;
  for (CoursePoint* c : scene().all<CoursePoint>())
    if (c->game_object().active()) points.emplace_back(c->order, flat(c->game_object().position()));
  if (points.size() < 2) return false;
  std::stable_sort(points.begin(), points.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<glm::vec2> line;
  line.reserve(points.size() + 1);
  for (const auto& p : points) line.push_back(p.second);

  // The road as far as the goal: cut where the goal sits on it (a course runs on a
  // little past its finish).
  std::size_t gseg = 0;
  float gt = 0.0f;
  const glm::vec2 g = flat(goal);
  nearest_on(line, g, gseg, gt);
  // Near the goal, or on past where it sits along the road (a dock beside the
  // road is backed into from beyond it), the way is straight to the goal: the
  // road has nothing more to show.
  const glm::vec2 p = flat(here);
  std::size_t seg = 0;
  float t = 0.0f;
  nearest_on(line, p, seg, t);
  if (glm::length(g - p) < look_along || seg > gseg || (seg == gseg && t > gt)) return false;
  line.resize(gseg + 1);
  line.push_back(g);

  nearest_on(line, p, seg, t);
  const glm::vec2 on = line[seg] + (line[seg + 1] - line[seg]) * t;

  float left = glm::length(line[seg + 1] - on);
  for (std::size_t i = seg + 1; i + 1 < line.size(); ++i)
    left += glm::length(line[i + 1] - line[i]);
  distance = left;

  // The aim: `look_along` metres on from where the vehicle is along the road.
  float ahead = look_along;
  glm::vec2 at = on;
  for (std::size_t i = seg; i + 1 < line.size(); ++i) {
    const glm::vec2 next = line[i + 1];
    const float step = glm::length(next - at);
    if (step >= ahead) {
      at += (next - at) * (ahead / std::max(step, 1e-6f));
      break;
    }
    ahead -= step;
    at = next;
  }
  aim = glm::vec3(at.x, goal.y, at.y);
  return true;
}

GoalArrow::View GoalArrow::view(int width, int height) {
  View v;
  GameObject* goal = target();
  if (!goal) return v;
  v.target = true;
  const glm::vec3 here = from->position(), there = goal->position();
  v.aim = there;
  v.distance = glm::length(glm::vec2(there.x - here.x, there.z - here.z));
  along_course(here, there, v.aim, v.distance);

  // Bearing as the player sees it: against the camera's view over the ground, else
  // the vehicle's own heading. Straight up the picture is the way the camera looks
  // over the ground, tipped by its own up: a camera looking straight down (the top
  // view) has nothing of its forward left over the ground, and its up is that way.
  Camera* camera = nullptr;
  for (Camera* c : scene().all<Camera>())
    if (c->active_and_enabled()) {
      camera = c;
      break;
    }
  const glm::quat rot = camera ? camera->game_object().rotation() : from->rotation();
  glm::vec3 fwd = rot * glm::vec3(0, 0, 1) + rot * glm::vec3(0, 1, 0),
            right = rot * glm::vec3(1, 0, 0);
  fwd.y = right.y = 0.0f;
  const glm::vec3 to = v.aim - here;
  if (glm::length(fwd) > 1e-4f && glm::length(right) > 1e-4f)
    v.bearing = std::atan2(glm::dot(to, glm::normalize(right)), glm::dot(to, glm::normalize(fwd)));
  if (!camera) return v;

  // Over the goal: projected as the renderer projects (the camera looks along +z,
  // +x to the right of the picture).
  const glm::vec3 eye = camera->game_object().position();
  const glm::vec3 d = there + glm::vec3(0, 2.5f, 0) - eye;
  const glm::vec3 cf = rot * glm::vec3(0, 0, 1), cr = rot * glm::vec3(1, 0, 0),
                  cu = rot * glm::vec3(0, 1, 0);
  const float depth = glm::dot(d, cf);
  if (depth <= camera->near_plane) return v;
  const float t = std::tan(glm::radians(std::clamp(camera->fov, 5.0f, 170.0f)) * 0.5f);
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(1, height));
  const float nx = glm::dot(d, cr) / (depth * t * aspect), ny = glm::dot(d, cu) / (depth * t);
  v.screen = {(nx * 0.5f + 0.5f) * static_cast<float>(width),
              (0.5f - ny * 0.5f) * static_cast<float>(height)};
  v.on_screen = std::abs(nx) < 0.95f && std::abs(ny) < 0.95f;
  return v;
}

}  // namespace engine
