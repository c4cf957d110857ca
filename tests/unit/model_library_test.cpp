// The model library: every mesh fills the unit box (so `size` is the model's size),
// is wound the way its normals face (back faces are culled), and the game names
// only meshes that exist (an unknown name would quietly draw a box).
#include "platform/render/model_library.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"
#include "platform/render/render_components.h"

namespace {

using engine::MeshBuilder;

bool is_tyre(const engine::MeshVertex& v) {
  return v.color.a == 0.0f && v.color.r < 0.1f && v.color.g < 0.1f && v.color.b < 0.1f;
}

// At half detail too (the far meshes), which lie inside the whole model's box.
TEST(ModelLibrary, EveryModelFillsTheUnitBoxAndFacesOutward) {
  for (const float detail : {1.0f, 0.5f})
    for (const std::string& name : engine::model_names()) {
      SCOPED_TRACE(name + " at detail " + std::to_string(detail));
      MeshBuilder m;
      ASSERT_TRUE(engine::build_model(name, &m, detail));
      ASSERT_FALSE(m.indices.empty());
      ASSERT_EQ(m.indices.size() % 3, 0u);
      ASSERT_LE(m.vertices.size(), 65536u);
      for (unsigned short i : m.indices) ASSERT_LT(i, m.vertices.size());

      glm::vec3 lo, hi;
      ASSERT_TRUE(m.bounds(&lo, &hi));
      const bool body_only = name.size() > 5 && name.ends_with("_body");
      for (int a = 0; a < 3; ++a) {
        if (name == "plane" && a == 1) continue;  // a plane has no height
        // A body without its wheels keeps the whole vehicle's box: it lies inside it
        // and still reaches the roof.
        if (body_only || detail < 1.0f) {
          EXPECT_GE(lo[a], -0.5f - 1e-4f);
          EXPECT_LE(hi[a], 0.5f + 1e-4f);
        } else {
          EXPECT_NEAR(lo[a], -0.5f, 1e-4f) << "axis " << a;
          EXPECT_NEAR(hi[a], 0.5f, 1e-4f) << "axis " << a;
        }
      }
      if (name != "plane" && detail == 1.0f) {
        EXPECT_NEAR(hi.y, 0.5f, 1e-4f);
      }

      bool painted = false;
      for (const auto& v : m.vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
        painted = painted || v.color.a > 0.5f;
      }
      // The flag is chequered whatever its material; everything else takes its colour.
      if (name != "flag") {
        EXPECT_TRUE(painted) << "nothing the material can colour";
      }
      // Flat faces: the stored normal is the side the winding shows.
      if (name == "cylinder" || name == "sphere") continue;  // smooth on purpose
      for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const auto& a = m.vertices[m.indices[t]];
        const auto& b = m.vertices[m.indices[t + 1]];
        const auto& c = m.vertices[m.indices[t + 2]];
        const glm::vec3 wound = glm::cross(b.pos - a.pos, c.pos - a.pos);
        ASSERT_GT(glm::dot(wound, a.normal), 0.0f) << "triangle " << t / 3;
      }
    }
}

// Seen from afar, round things are drawn with fewer vertices; boxy ones are left
// as they are (the renderer then keeps one mesh).
TEST(ModelLibrary, FarModelsHaveFewerVerticesWhereTheyAreRound) {
  const auto vertices = [](const char* name, float detail) {
    MeshBuilder m;
    EXPECT_TRUE(engine::build_model(name, &m, detail));
    return m.vertices.size();
  };
  for (const char* name : {"cone", "barrel", "pickup", "wheel"}) {
    SCOPED_TRACE(name);
    EXPECT_LT(vertices(name, 0.5f), vertices(name, 1.0f) * 3 / 4);
  }
  for (const char* name : {"box", "kerb", "bay"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(vertices(name, 0.5f), vertices(name, 1.0f));
  }
}

// A cone's bands stand on each other and on the foot: no face between them.
TEST(ModelLibrary, AConeHasNoFacesInsideIt) {
  MeshBuilder m;
  ASSERT_TRUE(engine::build_model("cone", &m));
  int down = 0;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const engine::MeshVertex& v = m.vertices[m.indices[t]];
    if (v.normal.y < -0.99f) ++down;
    // Only the foot's underside faces down; between the bands nothing faces up
    // but the foot's top (from its base) and the tip.
    if (v.normal.y > 0.99f) {
      EXPECT_TRUE(v.pos.y < -0.4f || v.pos.y > 0.49f) << "a face at height " << v.pos.y;
    }
  }
  EXPECT_EQ(down, 2);  // the foot's bottom, two triangles
}

TEST(ModelLibrary, VehiclesStandOnTheirTyresAndBodiesComeWithoutThem) {
  for (const char* name :
       {"pickup", "tractor", "trailer", "car", "sedan", "bike", "scooter", "quad"}) {
    SCOPED_TRACE(name);
    MeshBuilder whole;
    ASSERT_TRUE(engine::build_model(name, &whole));
    float lowest_tyre = 1.0f, lowest_other = 1.0f;
    for (const auto& v : whole.vertices) {
      float& lowest = is_tyre(v) ? lowest_tyre : lowest_other;
      lowest = std::min(lowest, v.pos.y);
    }
    EXPECT_NEAR(lowest_tyre, -0.5f, 1e-4f);
    EXPECT_GT(lowest_other, -0.48f) << "something but a tyre touches the ground";

    MeshBuilder body;
    if (!engine::build_model(std::string(name) + "_body", &body)) continue;
    EXPECT_TRUE(std::none_of(body.vertices.begin(), body.vertices.end(), is_tyre));
    // The same parts sit in the same place with or without the wheels.
    glm::vec3 lo, hi;
    body.bounds(&lo, &hi);
    float whole_top = -1.0f;
    for (const auto& v : whole.vertices) whole_top = std::max(whole_top, v.pos.y);
    EXPECT_NEAR(hi.y, whole_top, 1e-4f);
    EXPECT_GT(lo.y, -0.5f + 1e-3f);
  }
}

TEST(ModelLibrary, UnknownNameBuildsNothing) {
  MeshBuilder m;
  m.box(glm::vec3(0.0f), glm::vec3(1.0f), engine::paint());
  const auto before = m.vertices.size();
  EXPECT_FALSE(engine::build_model("no-such-model", &m));
  EXPECT_EQ(m.vertices.size(), before);
  EXPECT_EQ(engine::model_names().front(), "box");
}

// Solid pieces face outwards whatever order their author gave the points in.
TEST(MeshBuilder, SolidsFaceOutwardsWhateverThePointOrder) {
  struct Piece {
    const char* what;
    void (*build)(MeshBuilder&);
  };
  const Piece pieces[] = {
      {"box",
       [](MeshBuilder& m) {
         m.box({1, 2, 3}, {2, 4, 7}, engine::paint());
       }},
      {"profile clockwise",
       [](MeshBuilder& m) {
         m.extrude_x({{0, 0}, {0, 1}, {2, 1}, {2, 0}}, -1, 1, engine::paint());
       }},
      {"profile anticlockwise",
       [](MeshBuilder& m) {
         m.extrude_z({{0, 0}, {2, 0}, {2, 1}, {0, 1}}, -1, 1, engine::paint());
       }},
      {"cone downwards",
       [](MeshBuilder& m) {
         m.frustum({0, 2, 0}, {0, 0, 0}, 1.0f, 0.0f, 7, engine::paint());
       }},
      {"slanted beam",
       [](MeshBuilder& m) {
         m.beam({0, 0, 0}, {1, 2, 3}, 0.2f, 0.1f, engine::paint());
       }},
  };
  for (const Piece& p : pieces) {
    SCOPED_TRACE(p.what);
    MeshBuilder m;
    p.build(m);
    ASSERT_FALSE(m.vertices.empty());
    glm::vec3 centre(0.0f);
    for (const auto& v : m.vertices) centre += v.pos;
    centre /= static_cast<float>(m.vertices.size());
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
      const auto& a = m.vertices[m.indices[t]];
      const glm::vec3 mid =
          (a.pos + m.vertices[m.indices[t + 1]].pos + m.vertices[m.indices[t + 2]].pos) / 3.0f;
      EXPECT_GT(glm::dot(a.normal, mid - centre), 0.0f) << "triangle " << t / 3;
    }
  }
}

// Every Renderer of every scene of the game, level pieces included, names a mesh of
// the library.
TEST(ModelLibrary, TheGameNamesOnlyKnownMeshes) {
  const auto& names = engine::model_names();
  auto e = engine::make_headless_engine({});
  std::vector<std::string> unknown;
  int renderers = 0;
  for (int i = 0; i < e->catalog().size(); ++i) {
    e->load_scene_now(i);
    for (engine::Renderer* r : e->scene()->all<engine::Renderer>()) {
      ++renderers;
      if (std::find(names.begin(), names.end(), r->mesh) == names.end())
        unknown.push_back(e->catalog().name_at(i) + ": " + r->game_object().path() + ": " +
                          r->mesh);
    }
  }
  EXPECT_GT(renderers, 100);
  EXPECT_TRUE(unknown.empty()) << ::testing::PrintToString(unknown);
}

}  // namespace

namespace {

// A large piece's top is cut finely (light and fog are worked out per vertex); its
// sides are left whole, and the surface stays where it was.
TEST(MeshBuilder, SubdividedCutsTheTopOfALargePieceOnly) {
  MeshBuilder box;
  ASSERT_TRUE(engine::build_model("box", &box));
  const glm::vec3 size(100.0f, 1.0f, 50.0f);
  const MeshBuilder cut = box.subdivided(size, 8.0f);
  double top_area = 0.0;
  int side_triangles = 0;
  for (std::size_t t = 0; t < cut.indices.size(); t += 3) {
    const glm::vec3 a = cut.vertices[cut.indices[t]].pos * size;
    const glm::vec3 b = cut.vertices[cut.indices[t + 1]].pos * size;
    const glm::vec3 c = cut.vertices[cut.indices[t + 2]].pos * size;
    if (cut.vertices[cut.indices[t]].normal.y > 0.5f) {
      EXPECT_LE(std::max({glm::length(b - a), glm::length(c - b), glm::length(a - c)}),
                8.0f + 1e-3f);
      EXPECT_NEAR(a.y, 0.5f, 1e-4f);
      top_area += 0.5 * glm::length(glm::cross(b - a, c - a));
    } else {
      ++side_triangles;
    }
  }
  EXPECT_NEAR(top_area, 100.0 * 50.0, 0.5);
  EXPECT_EQ(side_triangles, 10);
  EXPECT_LE(cut.vertices.size(), 65535u);
  // However large, it stays within 16-bit indices.
  EXPECT_LE(box.subdivided(glm::vec3(5000.0f, 1.0f, 5000.0f), 1.0f).vertices.size(), 65535u);
}

}  // namespace
