#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/render/depth_cover.h"
#include "platform/render/gl_program.h"
#include "platform/render/gl_program_family.h"
#include "platform/render/gl_scene_shaders.h"
#include "platform/render/gl_textures.h"
#include "platform/render/gl_warmup.h"
#include "platform/render/mesh_parts.h"
#include "platform/render/model_library.h"
#include "platform/render/render_components.h"
#include "platform/render/scene_walk.h"
#include "platform/render/shadow_cells.h"

namespace engine {

namespace {

constexpr int kMaxLights = 8;
// The sun's depth map: one square sized for a software rasteriser, laid over the
// ground around the point the camera looks at.
constexpr int kShadowSize = 640;
constexpr float kShadowReach = 24.0f;  // half the side of the shadowed square, metres
// Pieces this large, and finely cut ones (the ground too, by kPartTile squares),
// are drawn part by part, each part with the shadow lookup only where a shadow can
// reach it (see shadow_cells.h).
constexpr float kSplitRadius = 6.0f;
// Pieces this large (ground planes) are drawn after everything in front of them,
// so early depth spares most of their pixels, and cast no shadow.
constexpr float kGroundRadius = 40.0f;
// Pieces with a top this large (floors, fields) are cut into cells (below), so a
// lamp's pool of light and the fog land where they should.
constexpr float kFineArea = 400.0f;  // square metres
// Metres between the vertices of a large piece: fine where a lamp reaches it,
// coarse where only the fog (linear in the distance, spread over 180 m in the
// town) and the sun's faint highlight need them: a software renderer works out
// vertices on one thread, and pays for every triangle edge it crosses.
constexpr float kLampCell = 5.0f, kFogCell = 32.0f;
// The squares (metres) a large piece's top is grouped in for the shadow lookup.
constexpr float kPartTile = 8.0f;
constexpr int kSkyRows = 24;
// The opaque pieces go to the rasteriser in about this many parts of equal vertex
// work (measured: 2-5 % off a game scene's frame on llvmpipe; more parts gain no more).
constexpr std::size_t kDrawParts = 8;
// Long casters are cut into pieces this long (metres) for where their shadows fall
// on the ground: one window around a whole fence would hold most of the screen.
constexpr float kShadowPiece = 4.0f;
// The sun throws shadows only from at least this high (the -y of its direction).
constexpr float kLowestShadowSun = 0.05f;
// What a view without a camera shows.
const glm::vec3 kNoCamera(0.3f, 0.3f, 0.3f);
// Fill light from the sky above and bounced from the ground under the sun; a room
// (no sun) gets more, so nothing is pitch black.
const glm::vec3 kSkyFill(0.42f, 0.45f, 0.52f), kGroundFill(0.22f, 0.21f, 0.20f);
const glm::vec3 kRoomSkyFill(0.40f, 0.40f, 0.44f), kRoomGroundFill(0.22f, 0.22f, 0.24f);
// The sky overhead: the horizon's colour (the camera's background) times this.
const glm::vec3 kZenithTint(0.62f, 0.74f, 0.92f);
// A piece whose round parts would show less than this many pixels of radius is
// drawn with half their sides (GlMesh::far), and every caster throws the sun's
// shadow with those: a software rasteriser pays for each vertex and triangle of
// every instance, and a far cone's tenth side is a pixel wide.
constexpr float kFarPixels = 16.0f;
constexpr float kFarDetail = 0.5f;

// The six planes of a view (or the sun's box) from its matrix; a sphere wholly
// behind any of them is out of sight.
struct Frustum {
  glm::vec4 planes[6];
  explicit Frustum(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    for (int i = 0; i < 3; ++i) {
      planes[2 * i] = t[3] + t[i];
      planes[2 * i + 1] = t[3] - t[i];
    }
    for (auto& p : planes) p /= glm::length(glm::vec3(p));
  }
  // `depth` false: only the sides count (a caster above or below the sun's box
  // still throws its shadow into it).
  bool holds(const glm::vec3& c, float radius, bool depth = true) const {
    for (int i = 0; i < (depth ? 6 : 4); ++i)
      if (glm::dot(glm::vec3(planes[i]), c) + planes[i].w < -radius) return false;
    return true;
  }
};

struct GlMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  glm::vec3 lo{0.0f}, hi{0.0f};  // its bounds, in the model's units
  MeshParts parts;
  GLuint split_vao = 0;  // the same vertices with this frame's part lists (Impl::split_ibo)
  // The model with fewer sides to its round parts (kFarDetail), in the same box;
  // none where that saves nothing.
  const GlMesh* far = nullptr;
};

// What one drawn piece hands the shaders (see gl_scene_shaders.h).
struct Instance {
  glm::vec4 pos_tex;  // centre, texture scale
  glm::vec4 rot;      // quaternion x, y, z, w
  glm::vec4 size;
  glm::vec4 color;
};

// A vertex array over a mesh's vertices, its indices and the instance buffer.
GLuint make_vertex_array(GLuint vbo, GLuint ibo, GLuint instances) {
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  glBindBuffer(GL_ARRAY_BUFFER, instances);
  for (GLuint a = 3; a < 7; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  return vao;
}

// `split_indices`: the buffer of each frame's part lists (see GlMesh::split_vao).
GlMesh upload(const MeshBuilder& d, GLuint instances, GLuint split_indices, MeshParts parts) {
  GlMesh m;
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(MeshVertex)),
               d.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, m.ibo);
  glBufferData(GL_COPY_WRITE_BUFFER,
               static_cast<GLsizeiptr>(d.indices.size() * sizeof(unsigned short)), d.indices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  m.vao = make_vertex_array(m.vbo, m.ibo, instances);
  m.split_vao = make_vertex_array(m.vbo, split_indices, instances);
  m.count = static_cast<GLsizei>(d.indices.size());
  d.bounds(&m.lo, &m.hi);
  m.parts = std::move(parts);
  return m;
}

}  // namespace

// The lit pass's uniforms, in each program holding its vertex stage's and in each
// holding its fragment stage's (one program for both where they are linked; see
// GlProgramFamily).
struct LitVertexUniforms {
  GLuint program = 0;
  GLint view_proj, shadow_proj, sun_dir, sun_color, ambient_sky, ambient_ground, light_count,
      light_pos, light_color, light_dir, cam_pos, fog;
};
struct LitFragmentUniforms {
  GLuint program;
  GLint sun_color, fog_color;  // its samplers are bound to their units once, when built
};

// What every variant of the lit pass is given once a frame.
struct LitFrame {
  glm::mat4 view_proj, shadow_proj;
  glm::vec3 sun_dir, sun_color, ambient_sky, ambient_ground, cam_pos, fog, fog_color;
  GLint light_count;
  const glm::vec4 *light_pos, *light_color, *light_dir;
};

struct GlRenderer::Impl {
  DepthCover cover;  // the interface's opaque parts, kept out of the shading
  // The lit pass: vertex stages with and without the lamps, fragment stages by
  // variant (textured * 2 + shadowed).
  GlProgramFamily lit{"the 3D view's lit pass"};
  std::vector<LitVertexUniforms> lit_vertex;
  std::vector<LitFragmentUniforms> lit_fragment;
  std::size_t lit_stage = 0;  // this frame's vertex stage
  // The fragment stage of see-through pieces where they have one of their own (see
  // init), else -1.
  int see_through_stage = -1;
  GLuint depth = 0, sky = 0;
  bool built = false;  // build() was tried
  std::string error;   // why the 3D view cannot be drawn, once known
  GLuint instance_buffer = 0, empty_vao = 0;
  GLuint split_ibo = 0;  // this frame's part lists of the pieces drawn part by part
  std::vector<unsigned short> split_indices;
  GLuint shadow_fbo = 0, shadow_map = 0, white = 0;
  bool shadow_map_clear = false;                    // the map holds "lit" everywhere
  std::map<std::string, GlMesh> meshes;             // by model name
  std::map<std::string, const GlMesh*> mesh_names;  // by the name a Renderer gave
  struct CachedTexture {
    TextureStyle style;
    GLuint id = 0;
  };
  std::map<std::string, CachedTexture> textures;
  const Scene* textures_scene = nullptr;
  float max_anisotropy = 0.0f;
  bool software = false;

  GLint u_light_view_proj = -1, u_inv_view_proj = -1, u_eye = -1, u_horizon = -1, u_zenith = -1,
        u_rows = -1;

  // A piece found in this frame's walk.
  struct Item {
    const GlMesh* mesh;
    const GlMesh* caster_mesh;  // what it throws its shadow with
    GLuint texture;
    Instance inst;
    float distance, radius;
    bool ground, caster;
    bool split;     // drawn part by part
    bool shadowed;  // some caster's outline crosses its own
    int caster_id;  // its place among this frame's casters, or ShadowCells::kNobody
  };
  std::vector<Item> opaque, transparent;
  // Runs of instances drawn with one call.
  struct Batch {
    const GlMesh* mesh;
    GLuint texture;
    bool shadowed;
    std::size_t first, count;  // instances
    GLuint vao;
    std::size_t index_first;  // in the vertex array's index buffer
    GLsizei index_count;
    // The level top of a ground piece, in reach of a shadow: shaded with the lookup
    // only inside the windows where a shadow can fall on it (draw_ground_top).
    bool ground_top = false;
    float top = 0.0f;  // that top's height
  };
  std::vector<Batch> opaque_batches, transparent_batches, caster_batches;
  std::vector<Instance> instances;

  SceneWalk walk;  // this frame's camera, lights and renderers

  ~Impl() {
    for (auto& [name, t] : textures) glDeleteTextures(1, &t.id);
    for (auto& [name, m] : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteVertexArrays(1, &m.split_vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
    if (split_ibo) glDeleteBuffers(1, &split_ibo);
    if (empty_vao) glDeleteVertexArrays(1, &empty_vao);
    if (instance_buffer) glDeleteBuffers(1, &instance_buffer);
    if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
    if (shadow_map) glDeleteTextures(1, &shadow_map);
    if (white) glDeleteTextures(1, &white);
    for (GLuint p : {depth, sky})
      if (p) glDeleteProgram(p);
  }

  // Models are built the first time a scene names them; an unknown name is a box.
  const GlMesh& mesh_for(const std::string& name) {
    auto it = mesh_names.find(name);
    if (it != mesh_names.end()) return *it->second;
    MeshBuilder data;
    const std::string model = build_model(name, &data) ? name : "box";
    if (model != name) build_model(model, &data);
    auto made = meshes.find(model);
    if (made == meshes.end()) {
      made = meshes.emplace(model, upload(data, instance_buffer, split_ibo, make_mesh_parts(data)))
                 .first;
      MeshBuilder far;
      build_model(model, &far, kFarDetail);
      if (far.vertices.size() < data.vertices.size()) {
        GlMesh& f = meshes
                        .emplace(model + "#far",
                                 upload(far, instance_buffer, split_ibo, make_mesh_parts(far)))
                        .first->second;
        f.lo = made->second.lo;  // culled and shadowed as the whole model is
        f.hi = made->second.hi;
        made->second.far = &f;
      }
    }
    mesh_names[name] = &made->second;
    return made->second;
  }

  // Ground-sized pieces get a finely cut copy at their size (light and fog are
  // worked out per vertex).
  const GlMesh& large_mesh_for(const std::string& name, const glm::vec3& size, float cell) {
    char key[160];
    std::snprintf(key, sizeof key, "%s#%g,%g,%g/%g", name.c_str(), size.x, size.y, size.z, cell);
    auto it = meshes.find(key);
    if (it != meshes.end()) return it->second;
    MeshBuilder data;
    if (!build_model(name, &data)) build_model("box", &data);
    const MeshBuilder cut = data.subdivided(size, cell);
    return meshes
        .emplace(key,
                 upload(cut, instance_buffer, split_ibo, make_mesh_parts(cut, size, kPartTile)))
        .first->second;
  }

  // Every texture, the white one included, has the same sampling state: a software
  // rasteriser builds its pixel code per state, so each extra one costs a
  // compilation at start.
  void upload_texture(GLuint id, const std::vector<std::uint8_t>& pixels, int size) {
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    int level = 1, s = size / 2;
    for (const auto& mip : make_mip_levels(pixels, size)) {
      glTexImage2D(GL_TEXTURE_2D, level++, GL_RGBA8, s, s, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   mip.data());
      s /= 2;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Blending two mip levels doubles a software rasteriser's texture cost on the
    // ground, which fills most of the picture; one level looks the same from the
    // chase camera.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    software ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (max_anisotropy > 1.0f)
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(max_anisotropy, 8.0f));
  }

  // The scene's textures are made once per scene; a style that changed is remade.
  GLuint texture_for(const Scene& scene, const std::string& name, float* scale) {
    if (name.empty()) return 0;
    const auto style_it = scene.textures().find(name);
    if (style_it == scene.textures().end()) return 0;
    if (textures_scene != &scene) {
      // Keep what the new scene shares with the old one (same name and style).
      for (auto it = textures.begin(); it != textures.end();) {
        auto s = scene.textures().find(it->first);
        if (s == scene.textures().end() || !same_texture_style(s->second, it->second.style)) {
          glDeleteTextures(1, &it->second.id);
          it = textures.erase(it);
        } else {
          ++it;
        }
      }
      textures_scene = &scene;
    }
    const TextureStyle& style = style_it->second;
    *scale = style.scale > 0.0f ? style.scale : 1.0f;
    auto& cached = textures[name];
    if (cached.id && same_texture_style(cached.style, style)) return cached.id;
    if (!cached.id) glGenTextures(1, &cached.id);
    cached.style = style;
    upload_texture(cached.id, cached_pattern_pixels(style), kPatternSize);
    return cached.id;
  }

  void collect(const Scene& scene, const glm::vec3& eye, float focal) {
    const double now = scene.engine().time().now();
    // Pieces come in runs of one model and texture (a level's cones, a row's
    // cars): the last ones found are kept for the next piece.
    const std::string* last_mesh = nullptr;
    const GlMesh* last_found = nullptr;
    const std::string* last_texture = nullptr;
    GLuint last_id = 0;
    float last_scale = 1.0f;
    opaque.clear();
    transparent.clear();
    static Material fallback;  // a renderer without a material draws plain white
    for (const SceneWalk::Found& f : walk.renderers) {
      Renderer& r = *f.renderer;
      Material& mat = r.material ? r.current_material() : fallback;
      if (mat.color.a <= 0.0f) continue;  // invisible markers
      Item item{};
      const float radius = glm::length(r.size) * 0.5f;
      item.ground = radius > kGroundRadius;
      const bool fine = std::abs(r.size.x * r.size.z) > kFineArea;
      const glm::vec3 centre = f.pos + f.rot * r.center;
      if (!last_mesh || *last_mesh != r.mesh) {
        last_found = &mesh_for(r.mesh);
        last_mesh = &r.mesh;
      }
      item.mesh = last_found;
      if (fine) {
        bool lit = false;
        for (const SceneWalk::Local& l : walk.locals)
          lit = lit ||
                lamp_reaches(l.pos, centre, f.rot, item.mesh->lo * r.size, item.mesh->hi * r.size);
        item.mesh = &large_mesh_for(r.mesh, r.size, lit ? kLampCell : kFogCell);
      }
      item.radius = radius;
      item.caster_mesh = item.mesh;
      if (!fine && item.mesh->far) {
        item.caster_mesh = item.mesh->far;
        if (radius * focal < kFarPixels * std::max(glm::length(centre - eye), 1e-3f))
          item.mesh = item.mesh->far;
      }
      // Within one frame a texture's style stays as it is.
      if (!last_texture || *last_texture != mat.main_texture.name) {
        last_scale = 1.0f;
        last_id = texture_for(scene, mat.main_texture.name, &last_scale);
        last_texture = &mat.main_texture.name;
      }
      const float tex_scale = last_scale;
      item.texture = last_id;
      const float flash = r.flash(now);
      const glm::vec4 color =
          flash > 0.0f ? glm::mix(mat.color, glm::vec4(1, 1, 1, mat.color.a), flash) : mat.color;
      item.inst = {glm::vec4(centre, tex_scale), glm::vec4(f.rot.x, f.rot.y, f.rot.z, f.rot.w),
                   glm::vec4(r.size, 0.0f), color};
      item.distance = std::max(glm::length(centre - eye) - radius, 0.0f);
      const float height = (item.mesh->hi.y - item.mesh->lo.y) * std::abs(r.size.y);
      // Flat paint (bays, oil, lines) casts nothing worth a shadow.
      item.caster = !item.ground && height > 0.06f;
      item.split = fine || (!item.ground && radius > kSplitRadius);
      item.caster_id = ShadowCells::kNobody;
      (mat.color.a < 0.999f ? transparent : opaque).push_back(item);
    }
  }

  std::vector<std::vector<const Item*>> groups;  // batch()'s, kept for their storage
  // Instances grouped by mesh, texture and variant; each group keeps the order its
  // first member had, and its members theirs. With `cells`, pieces marked `split`
  // are drawn alone, part by part: the parts a shadow can reach with the lookup,
  // the rest without.
  // `casters`: each piece's caster_mesh, for the sun's pass.
  void batch(const std::vector<const Item*>& order, bool merge_all, std::vector<Batch>* out,
             const ShadowCells* cells = nullptr, const glm::vec3& sun_dir = glm::vec3(0.0f),
             bool casters = false) {
    out->clear();
    // Kept from frame to frame (groups_used of them in use), so a frame makes no lists.
    std::size_t groups_used = 0;
    const auto mesh = [casters](const Item* it) { return casters ? it->caster_mesh : it->mesh; };
    for (const Item* it : order) {
      std::size_t g = groups_used;
      const auto same = [it, &mesh](const Item* first) {
        return mesh(first) == mesh(it) && first->texture == it->texture &&
               first->shadowed == it->shadowed;
      };
      if (cells && it->split) {
        // alone
      } else if (merge_all) {
        for (std::size_t i = 0; i < groups_used; ++i)
          if (!(cells && groups[i][0]->split) && same(groups[i][0])) g = i;
      } else if (groups_used > 0 && same(groups[groups_used - 1][0])) {
        g = groups_used - 1;  // see-through pieces keep their far-to-near order
      }
      if (g == groups_used) {
        if (groups.size() == groups_used) groups.emplace_back();
        groups[groups_used++].clear();
      }
      groups[g].push_back(it);
    }
    for (std::size_t g = 0; g < groups_used; ++g) {
      const auto& group = groups[g];
      const Item& first = *group[0];
      if (cells && first.split) {
        split_batches(first, *cells, sun_dir, out);
        continue;
      }
      const GlMesh* m = mesh(&first);
      out->push_back(
          {m, first.texture, first.shadowed, instances.size(), group.size(), m->vao, 0, m->count});
      for (const Item* it : group) instances.push_back(it->inst);
    }
  }

  // One piece as two draws: its parts that a shadow can reach (turned to the sun,
  // in cells another caster crosses), then the rest; both lists go to this frame's
  // split_indices.
  void split_batches(const Item& it, const ShadowCells& cells, const glm::vec3& sun_dir,
                     std::vector<Batch>* out) {
    const GlMesh& mesh = *it.mesh;
    const glm::vec3 centre(it.inst.pos_tex), size(it.inst.size);
    const glm::quat rot(it.inst.rot.w, it.inst.rot.x, it.inst.rot.y, it.inst.rot.z);
    const std::size_t start = split_indices.size();
    std::vector<const MeshPart*> unshadowed, reached_tops;
    // An upright ground piece's top: level, so where a shadow can fall on it is
    // known on the screen (shadow_windows).
    const bool upright = it.ground && (rot * glm::vec3(0, 1, 0)).y > 0.9999f;
    for (const MeshPart& part : mesh.parts.parts) {
      bool reached = !cells.empty();
      if (reached && part.facing != MeshPart::kMixed)
        reached = glm::dot(rot * facing_axis(part.facing), sun_dir) < 0.0f;
      if (reached) {
        const glm::vec3 mid = (part.lo + part.hi) * 0.5f * size;
        const glm::vec3 half = glm::abs((part.hi - part.lo) * 0.5f * size);
        reached = cells.shadowed(box_corners(centre + rot * mid, rot, half), it.caster_id);
      }
      if (!reached) {
        unshadowed.push_back(&part);
        continue;
      }
      if (upright && part.facing == 2) {  // +y
        reached_tops.push_back(&part);
        continue;
      }
      const auto* from = mesh.parts.indices.data() + part.first;
      split_indices.insert(split_indices.end(), from, from + part.count);
    }
    const std::size_t tops = split_indices.size();
    for (const MeshPart* part : reached_tops) {
      const auto* from = mesh.parts.indices.data() + part->first;
      split_indices.insert(split_indices.end(), from, from + part->count);
    }
    const std::size_t middle = split_indices.size();
    for (const MeshPart* part : unshadowed) {
      const auto* from = mesh.parts.indices.data() + part->first;
      split_indices.insert(split_indices.end(), from, from + part->count);
    }
    const std::size_t instance = instances.size();
    instances.push_back(it.inst);
    if (tops > start)
      out->push_back({&mesh, it.texture, true, instance, 1, mesh.split_vao, start,
                      static_cast<GLsizei>(tops - start)});
    if (middle > tops) {
      float top = -1e30f;
      for (const glm::vec3& c : corners(it, 0.0f)) top = std::max(top, c.y);
      out->push_back({&mesh, it.texture, true, instance, 1, mesh.split_vao, tops,
                      static_cast<GLsizei>(middle - tops), true, top});
    }
    if (split_indices.size() > middle)
      out->push_back({&mesh, it.texture, false, instance, 1, mesh.split_vao, middle,
                      static_cast<GLsizei>(split_indices.size() - middle)});
  }

  void draw(const Batch& b) {
    glBindVertexArray(b.vao);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const std::size_t base = b.first * sizeof(Instance);
    for (GLuint a = 0; a < 4; ++a)
      glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + a * sizeof(glm::vec4)));
    glDrawElementsInstanced(GL_TRIANGLES, b.index_count, GL_UNSIGNED_SHORT,
                            reinterpret_cast<void*>(b.index_first * sizeof(unsigned short)),
                            static_cast<GLsizei>(b.count));
  }

  // The lit variant that draws any opaque piece as its own variant would: with
  // the texture (untextured pieces sample the white one) and the shadow lookup
  // (which finds "lit" wherever the cheaper variants leave it out).
  static constexpr int kFullVariant = 3;
  // The cheaper variants come in one a frame after the first, each once its
  // warm-up job (if any) is done; until then their pieces draw with the full one.
  // A software rasteriser makes each state's code on the drawing thread at its
  // first draw, a few milliseconds even when its shader cache has it (compiled
  // from scratch where it has not), so the first frame, which shows the scene,
  // waits for one lit state instead of four, and no later frame for more than one.
  std::array<bool, kFullVariant> lit_ready{};
  int lit_wanted = -1;  // the first cheaper variant this frame drew without

  void bring_in_variant() {
    if (lit_wanted < 0) return;
    const std::size_t v = static_cast<std::size_t>(lit_wanted);
    if (GlWarmup::shared().pending("3d lit " + std::to_string(v))) return;
    lit_ready[v] = true;
    lit_wanted = -1;
  }

  // `bound`: the variant (-1: another program) and texture in use, kept across calls.
  void draw_lit(const Batch& b, int& bound_variant, GLuint& bound_texture,
                bool see_through = false) {
    int variant = see_through && see_through_stage >= 0
                      ? see_through_stage
                      : (b.texture ? 2 : 0) + (b.shadowed ? 1 : 0);
    if (!see_through && variant < kFullVariant && !lit_ready[static_cast<std::size_t>(variant)]) {
      if (lit_wanted < 0) lit_wanted = variant;
      variant = kFullVariant;
    }
    if (variant != bound_variant) {
      if (lit_stage == 0)
        warmed(warmed_lamps, "3d lamps");
      else
        warmed(warmed_vertex, "3d lit vertex");
      if (bool& done = warmed_lit[static_cast<std::size_t>(variant)]; !done)
        warmed(done, "3d lit " + std::to_string(variant));
      lit.use(lit_stage, static_cast<std::size_t>(variant));
      bound_variant = variant;
    }
    // Untextured pieces keep the white texture bound: one sampling state for the
    // driver.
    const GLuint texture = b.texture ? b.texture : white;
    if (texture != bound_texture) {
      glBindTexture(GL_TEXTURE_2D, texture);
      bound_texture = texture;
    }
    draw(b);
  }

  // A ground top in reach of a shadow: with the lookup inside the windows where a
  // shadow can fall on it (shadow_windows), then without it. Each draw after the
  // first is the same triangles through the same vertex stage, so where an earlier
  // one drew, it finds the same depth and, testing for nearer (begin_opaque),
  // shades nothing.
  void draw_ground_top(const Batch& b, const std::vector<glm::ivec4>& windows, int& bound_variant,
                       GLuint& bound_texture) {
    if (!windows.empty()) {
      glEnable(GL_SCISSOR_TEST);
      for (const glm::ivec4& w : windows) {
        glScissor(w.x, w.y, w.z - w.x, w.w - w.y);
        draw_lit(b, bound_variant, bound_texture);
      }
      glDisable(GL_SCISSOR_TEST);
    }
    Batch rest = b;
    rest.shadowed = false;
    draw_lit(rest, bound_variant, bound_texture);
  }

  // Each pass's drawing state, set by the frame and by its warm-up job alike (see
  // warmup_jobs): the driver compiles pixel code per state. Opaque pieces draw
  // where they are nearer only: a piece drawn again over itself shades nothing
  // (draw_ground_top).
  static void begin_opaque() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
  }
  void begin_shadow_pass(const glm::mat4& light_vp) {
    warmed(warmed_depth, "3d depth");
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The border stays "lit": beyond the map, sampling clamps to it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 1, kShadowSize - 2, kShadowSize - 2);
    glUseProgram(depth);
    glUniformMatrix4fv(u_light_view_proj, 1, GL_FALSE, glm::value_ptr(light_vp));
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 4.0f);
  }
  static void end_shadow_pass() {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // After set_frame: the opaque pieces, the unit 0 texture per draw (draw_lit).
  void begin_lit() {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_map);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFrontFace(GL_CW);  // the mirrored view turns counter-clockwise meshes clockwise
    glCullFace(GL_BACK);
  }
  void begin_sky() {
    warmed(warmed_sky, "3d sky");
    glUseProgram(sky);
    glDepthFunc(GL_LEQUAL);  // at the far plane, where the depth was cleared to
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(empty_vao);
  }
  static void end_sky() {
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
  }
  // See-through things last, without writing depth.
  static void begin_see_through() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Flat see-through decals (goals, oil) sit just above the ground: pull them forward.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
  }
  static void end_see_through() {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // Before a state's first draw: its warm-up job, if one runs, is waited for, so
  // the draw finds its code compiled (see gl_warmup.h).
  bool warmed_depth = false, warmed_sky = false, warmed_cover = false, warmed_lamps = false,
       warmed_vertex = false;
  std::array<bool, 8> warmed_lit{};
  static void warmed(bool& done, std::string_view job) {
    if (done) return;
    done = true;
    GlWarmup::shared().wait(std::string(job));
  }

  // One draw in the state the warm-up job `job` stands for (see warmup_jobs), in
  // the current context: a box, drawn as render() draws it.
  void warm(const std::string& job) {
    warmed_depth = warmed_sky = warmed_cover = warmed_lamps = warmed_vertex = true;  // the job
    warmed_lit.fill(true);
    const bool lamps = job == "3d lamps", vertex = lamps || job == "3d lit vertex";
    if (!ready(lamps)) return;
    const GlMesh& box = mesh_for("box");
    instances.assign(1, {glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f),
                         glm::vec4(1.0f), glm::vec4(1.0f)});
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Instance)), instances.data(),
                 GL_STREAM_DRAW);
    Batch b{&box, 0, false, 0, 1, box.vao, 0, box.count};
    begin_opaque();
    if (job == "3d depth") {
      begin_shadow_pass(glm::mat4(1.0f));
      draw(b);
      end_shadow_pass();
      return;
    }
    if (job == "3d cover") {
      cover.draw({glm::vec4(0.0f, 0.0f, 12.0f, 12.0f)}, 16, 16);
      return;
    }
    if (job == "3d sky") {
      begin_sky();
      glUniform1f(u_rows, static_cast<float>(kSkyRows));
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      end_sky();
      return;
    }
    const glm::vec4 lights[kMaxLights] = {};
    set_frame({glm::mat4(1.0f), glm::mat4(1.0f), glm::vec3(0, -1, 0), glm::vec3(1.0f),
               glm::vec3(0.4f), glm::vec3(0.2f), glm::vec3(0, 0, -2), glm::vec3(0.0f),
               glm::vec3(0.0f), lamps ? 1 : 0, lights, lights, lights});
    begin_lit();
    const int variant = vertex ? 0 : std::stoi(job.substr(std::string("3d lit ").size()));
    if (lit.shared()) {
      warm_stage(b, vertex ? -1 : variant, lamps ? 0 : 1);
      return;
    }
    // Linked programs: each fragment stage's job compiles the vertex stage too
    // (the lamps' one, which serves every member), so the lamp-less one has none.
    if (vertex && !lamps) return;
    int bound_variant = -1;
    GLuint bound = 0;
    if (variant == see_through_stage) {
      begin_see_through();
      draw_lit(b, bound_variant, bound, true);
      end_see_through();
      return;
    }
    b.texture = variant >= 2 ? white : 0;
    b.shadowed = variant % 2 == 1;
    draw_lit(b, bound_variant, bound);
  }

  // One lit stage drawn beside a stand-in for the other, which costs the compiler
  // next to nothing: the driver keys each stage's code by that stage alone, so the
  // vertex stage (the longest to compile) and every fragment stage are compiled
  // side by side, each by a job of its own. `fragment` -1: vertex stage `vertex`.
  void warm_stage(const Batch& b, int fragment, std::size_t vertex) {
    const bool fragment_job = fragment >= 0;
    std::string why;
    const GLuint stand_in = gl_build_stage_program(
        "the warm-up's stand-in stage", fragment_job ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
        fragment_job ? shaders::kStandInVertex : shaders::kStandInFragment, &why);
    if (!stand_in) return;
    GLuint pipeline = 0;
    glGenProgramPipelines(1, &pipeline);
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT,
                       fragment_job ? stand_in : lit.vertex_stage(vertex, 0));
    glUseProgramStages(
        pipeline, GL_FRAGMENT_SHADER_BIT,
        fragment_job ? lit.fragment_stage(static_cast<std::size_t>(fragment)) : stand_in);
    glUseProgram(0);
    glBindProgramPipeline(pipeline);
    glBindTexture(GL_TEXTURE_2D, white);  // what every lit draw samples but a texture
    const bool see_through = fragment_job && fragment == see_through_stage;
    if (see_through) begin_see_through();
    draw(b);
    if (see_through) end_see_through();
    glBindProgramPipeline(0);
    glDeleteProgramPipelines(1, &pipeline);
    glDeleteProgram(stand_in);
  }

  // Every lit program gets the frame; the lamps' vertex stage is used only when
  // the frame has lamps.
  void set_frame(const LitFrame& f) {
    lit_stage = f.light_count > 0 || !lit.shared() ? 0 : 1;
    for (const LitVertexUniforms& p : lit_vertex) {
      if (!p.program) continue;  // a stage no frame has needed yet
      glUseProgram(p.program);
      glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(f.view_proj));
      glUniformMatrix4fv(p.shadow_proj, 1, GL_FALSE, glm::value_ptr(f.shadow_proj));
      glUniform3fv(p.sun_dir, 1, glm::value_ptr(f.sun_dir));
      glUniform3fv(p.sun_color, 1, glm::value_ptr(f.sun_color));
      glUniform3fv(p.ambient_sky, 1, glm::value_ptr(f.ambient_sky));
      glUniform3fv(p.ambient_ground, 1, glm::value_ptr(f.ambient_ground));
      glUniform1i(p.light_count, f.light_count);
      glUniform4fv(p.light_pos, kMaxLights, glm::value_ptr(f.light_pos[0]));
      glUniform4fv(p.light_color, kMaxLights, glm::value_ptr(f.light_color[0]));
      glUniform4fv(p.light_dir, kMaxLights, glm::value_ptr(f.light_dir[0]));
      glUniform3fv(p.cam_pos, 1, glm::value_ptr(f.cam_pos));
      glUniform3fv(p.fog, 1, glm::value_ptr(f.fog));
    }
    for (const LitFragmentUniforms& p : lit_fragment) {
      glUseProgram(p.program);
      glUniform3fv(p.sun_color, 1, glm::value_ptr(f.sun_color));
      glUniform3fv(p.fog_color, 1, glm::value_ptr(f.fog_color));
    }
  }

  // The sun's view of the square around `focus`; texel-snapped, so shadows do not
  // crawl as the camera moves.
  glm::mat4 sun_view_proj(const glm::vec3& focus) const {
    const glm::vec3 dir = walk.sun.dir;
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 view = glm::lookAt(focus - dir * 100.0f, focus, up);
    const float texel = 2.0f * kShadowReach / static_cast<float>(kShadowSize);
    glm::vec4 origin = view * glm::vec4(0, 0, 0, 1);
    const glm::vec2 snapped = glm::floor(glm::vec2(origin) / texel) * texel;
    view = glm::translate(glm::mat4(1.0f), glm::vec3(snapped - glm::vec2(origin), 0.0f)) * view;
    return glm::ortho(-kShadowReach, kShadowReach, -kShadowReach, kShadowReach, 1.0f, 200.0f) *
           view;
  }

  // A piece's box as drawn (its model's bounds at its size), widened by `margin`.
  // A piece's box in the world: its model's bounds, placed, widened by `margin`.
  struct Box {
    glm::vec3 centre;
    glm::quat rot;
    glm::vec3 half;
  };
  static Box box_of(const Item& it, float margin) {
    const glm::vec3 size(it.inst.size);
    const glm::quat rot(it.inst.rot.w, it.inst.rot.x, it.inst.rot.y, it.inst.rot.z);
    const glm::vec3 mid = (it.mesh->lo + it.mesh->hi) * 0.5f * size;
    return {glm::vec3(it.inst.pos_tex) + rot * mid, rot,
            glm::abs((it.mesh->hi - it.mesh->lo) * 0.5f * size) + margin};
  }
  static std::array<glm::vec3, 8> corners(const Item& it, float margin) {
    const Box b = box_of(it, margin);
    return box_corners(b.centre, b.rot, b.half);
  }

  // The 3D view's programs and buffers, made at the first frame that shows it (a
  // menu never pays for them) with the vertex stage that frame needs: `stage` 0
  // with the lamps, 1 without.
  bool build(std::size_t stage, std::string* error) {
    glGenBuffers(1, &instance_buffer);
    glGenBuffers(1, &split_ibo);  // before the first mesh
    glGenVertexArrays(1, &empty_vao);
    if (!make_shadow_target()) {
      if (error) *error = "the sun's shadow map cannot be made on this driver";
      return false;
    }
    mesh_for("box");
    // What an untextured piece samples, so the shader needs no branch for it.
    glGenTextures(1, &white);
    // 2 × 2 with its 1 × 1 level: a texture of one level alone is another sampling
    // state to a software rasteriser (another compilation at start).
    upload_texture(white, std::vector<std::uint8_t>(2 * 2 * 4, 255), 2);
    if (!cover.init(error)) return false;
    std::vector<std::string> lit_vertices, lit_fragments;
    for (int lamps : {1, 0})
      lit_vertices.push_back("#version 300 es\n#define LAMPS " + std::to_string(lamps) + "\n" +
                             shaders::kLitVertex);
    for (int v = 0; v < 4; ++v)
      lit_fragments.push_back("#version 300 es\n#define TEXTURED " + std::to_string(v / 2) +
                              "\n#define SHADOWED " + std::to_string(v % 2) + "\n" +
                              shaders::kLitFragment);
    // See-through pieces (few pixels) all take a copy of the full variant, which
    // draws any of them as its own would (white texture, "lit" beyond the shadows).
    // A software rasteriser compiles each state of a shader at its first draw, and
    // keys its cache of that code by the shader as the earlier states left it, so
    // a second state of one shader (blended, here) misses that cache on the next
    // start: one shader per state avoids that, and one state fewer is one
    // compilation fewer.
    if (gl_separable_programs_supported()) lit_fragments.push_back(lit_fragments[3]);
    if (!lit.build(lit_vertices, lit_fragments, error, {{"u_tex", 0}, {"u_shadow_map", 1}}, stage))
      return false;
    lit_vertex.assign(lit.vertex_programs().size(), {});
    find_vertex_uniforms();
    if (lit.fragments() > 4) see_through_stage = 4;
    for (std::size_t v = 0; v < lit.fragments(); ++v) {
      const GLuint p = lit.fragment_stage(v);
      auto loc = [&](const char* name) { return glGetUniformLocation(p, name); };
      lit_fragment.push_back({p, loc("u_sun_color"), loc("u_fog_color")});
    }
    depth =
        gl_build_program("the sun's depth", shaders::kDepthVertex, shaders::kDepthFragment, error);
    if (depth) sky = gl_build_program("the sky", shaders::kSkyVertex, shaders::kSkyFragment, error);
    if (!sky) return false;
    u_light_view_proj = glGetUniformLocation(depth, "u_light_view_proj");
    u_inv_view_proj = glGetUniformLocation(sky, "u_inv_view_proj");
    u_eye = glGetUniformLocation(sky, "u_eye");
    u_horizon = glGetUniformLocation(sky, "u_horizon");
    u_zenith = glGetUniformLocation(sky, "u_zenith");
    u_rows = glGetUniformLocation(sky, "u_rows");
    return true;
  }

  // The uniforms of the lit vertex programs built since the last call.
  void find_vertex_uniforms() {
    for (std::size_t i = 0; i < lit_vertex.size(); ++i) {
      const GLuint p = lit.vertex_programs()[i];
      if (!p || lit_vertex[i].program == p) continue;
      auto loc = [&](const char* name) { return glGetUniformLocation(p, name); };
      lit_vertex[i] = {p,
                       loc("u_view_proj"),
                       loc("u_shadow_proj"),
                       loc("u_sun_dir"),
                       loc("u_sun_color"),
                       loc("u_ambient_sky"),
                       loc("u_ambient_ground"),
                       loc("u_light_count"),
                       loc("u_light_pos"),
                       loc("u_light_color"),
                       loc("u_light_dir"),
                       loc("u_cam_pos"),
                       loc("u_fog")};
    }
  }

  // Whether the programs for a frame with (`lamps`) or without local lights are
  // there, built now if need be. A shader that does not build is reported once;
  // the view then shows only its background.
  bool ready(bool lamps) {
    if (!error.empty()) return false;
    const std::size_t stage = lamps ? 0 : 1;
    std::string why;
    if (!built) {
      built = true;
      if (!build(stage, &why)) error = why.empty() ? "the 3D view's shaders do not build" : why;
    } else if (!lit.prepare(stage, &why)) {
      error = why;
    } else {
      find_vertex_uniforms();
    }
    return error.empty();
  }

  // ---- the frame's passes, in the order render() runs them ----

  // What the passes of one frame share.
  struct Frame {
    int width = 0, height = 0;
    glm::vec3 eye{0.0f}, fwd{0.0f, 0.0f, 1.0f};
    glm::mat4 view_proj{1.0f};
    glm::mat4 light_vp{1.0f};  // the sun's square (sun_view_proj)
    float focal = 1.0f;        // pixels per metre at a metre's distance
    glm::vec4 background{0.0f};
    bool shadows = false;  // the sun throws shadows this frame
  };

  // The camera's view and projection, and the square the sun's shadows are drawn
  // for: centred where the camera looks at the ground (a chase camera looks at its
  // vehicle), a little past it, and never far off.
  Frame set_up_view(const Camera& camera, int width, int height) const {
    Frame f;
    f.width = width;
    f.height = height;
    f.eye = walk.camera_pos;
    f.fwd = walk.camera_rot * glm::vec3(0, 0, 1);
    f.background = camera.background;
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const float near_plane = std::max(camera.near_plane, 0.01f);
    const float far_plane = std::max(camera.far_plane, near_plane + 1.0f);
    const float fov = glm::radians(std::clamp(camera.fov, 5.0f, 170.0f));
    f.view_proj = glm::perspective(fov, aspect, near_plane, far_plane) *
                  camera_view(walk.camera_pos, walk.camera_rot);
    f.focal = static_cast<float>(height) * 0.5f / std::tan(fov * 0.5f);
    const glm::vec3 fwd = f.fwd, eye = f.eye;
    const glm::vec3 flat_fwd = glm::length(glm::vec2(fwd.x, fwd.z)) > 1e-3f
                                   ? glm::normalize(glm::vec3(fwd.x, 0, fwd.z))
                                   : glm::vec3(0, 0, 1);
    const float to_ground =
        fwd.y < -0.05f ? eye.y / -fwd.y * glm::length(glm::vec2(fwd.x, fwd.z)) : kShadowReach;
    const float ahead = std::clamp(to_ground + kShadowReach * 0.3f, kShadowReach * 0.5f, 50.0f);
    f.light_vp = sun_view_proj(glm::vec3(eye.x, 0.0f, eye.z) + flat_fwd * ahead);
    return f;
  }

  // Opaque pieces near to far (early depth), the ground after them; see-through
  // pieces far to near.
  void sort_pieces() {
    std::stable_sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
      if (a.ground != b.ground) return b.ground;
      // Ground pieces lie on each other (a road on a field): the smaller first, so the
      // larger one under it is spared by early depth.
      if (a.ground) return a.radius < b.radius;
      return a.distance < b.distance;
    });
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const Item& a, const Item& b) { return a.distance > b.distance; });
  }

  // Pieces wholly outside the view (casters: the sun's square) are left out; the
  // rest are batched, and every batch's instances (and the split pieces' part
  // lists) go to the GPU in one buffer.
  std::vector<const Item*> casters;  // this frame's, by caster_id
  // This frame's pieces in view: opaque ones, the ground, see-through ones.
  std::vector<const Item*> order, ground_order, see_through;
  std::vector<Batch> ground_batches;
  void cull_and_batch(Frame& f) {
    const Frustum view_box(f.view_proj), sun_box(f.light_vp);
    instances.clear();
    casters.clear();
    order.clear();
    ground_order.clear();
    see_through.clear();
    for (auto& it : opaque)
      if (it.caster && sun_box.holds(glm::vec3(it.inst.pos_tex), it.radius, false)) {
        it.caster_id = static_cast<int>(casters.size());
        casters.push_back(&it);
      }
    f.shadows = walk.have_sun && !casters.empty() && walk.sun.dir.y < -kLowestShadowSun;
    // Where a shadow can fall (the lookup's filter reaches two texels); a piece out
    // of every caster's cells is drawn without the lookup.
    ShadowCells cells(f.light_vp, 4.0f / static_cast<float>(kShadowSize));
    if (f.shadows)
      for (const Item* it : casters) cells.add_caster(it->caster_id, corners(*it, 0.0f));
    for (auto* list : {&opaque, &transparent})
      for (auto& it : *list) {
        if (!view_box.holds(glm::vec3(it.inst.pos_tex), it.radius)) continue;
        it.shadowed = cells.shadowed(corners(it, 0.0f));
        (list == &transparent ? see_through : it.ground ? ground_order : order).push_back(&it);
      }
    split_indices.clear();
    batch(order, true, &opaque_batches, &cells, walk.sun.dir);
    batch(ground_order, true, &ground_batches, &cells, walk.sun.dir);
    opaque_batches.insert(opaque_batches.end(), ground_batches.begin(), ground_batches.end());
    batch(see_through, false, &transparent_batches);
    caster_batches.clear();
    if (f.shadows) batch(casters, true, &caster_batches, nullptr, glm::vec3(0.0f), true);
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                 instances.data(), GL_STREAM_DRAW);
    if (!split_indices.empty()) {
      glBindBuffer(GL_COPY_WRITE_BUFFER, split_ibo);
      glBufferData(GL_COPY_WRITE_BUFFER,
                   static_cast<GLsizeiptr>(split_indices.size() * sizeof(unsigned short)),
                   split_indices.data(), GL_STREAM_DRAW);
      glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
  }

  // The sun's depth, around the ground ahead of the camera; the map from the
  // lit pass's clip space to the map's texture and depth range (the map holds
  // "lit" everywhere on a frame without shadows).
  glm::mat4 shadow_pass(const Frame& f) {
    if (!f.shadows) {
      if (!shadow_map_clear) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        glClear(GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        shadow_map_clear = true;
      }
      return glm::mat4(1.0f);
    }
    begin_shadow_pass(f.light_vp);
    for (const auto& b : caster_batches) draw(b);
    end_shadow_pass();
    shadow_map_clear = false;
    glViewport(0, 0, f.width, f.height);
    return glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
           glm::scale(glm::mat4(1.0f), glm::vec3(0.5f)) * f.light_vp;
  }

  // The window cleared to the background, and the interface's opaque parts kept
  // out of the shading.
  void clear_view(const Frame& f, const std::vector<glm::vec4>& covered) {
    glClearColor(f.background.r, f.background.g, f.background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (covered.empty()) return;
    warmed(warmed_cover, "3d cover");
    cover.draw(covered, f.width, f.height);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
  }

  // Every lit program's share of the frame: the view, the sun and the fill, the
  // nearest lamps, the fog.
  void set_lit_frame(const Frame& f, const glm::mat4& shadow_proj, const Fog* fog) {
    glm::vec4 lp[kMaxLights] = {}, lc[kMaxLights] = {}, ld[kMaxLights] = {};
    for (std::size_t i = 0; i < walk.locals.size(); ++i) {
      lp[i] = walk.locals[i].pos;
      lc[i] = walk.locals[i].color;
      ld[i] = walk.locals[i].dir;
    }
    const bool fog_on = fog && fog->enabled();
    set_frame({f.view_proj, shadow_proj, walk.sun.dir, walk.sun.color,
               walk.have_sun ? kSkyFill : kRoomSkyFill,
               walk.have_sun ? kGroundFill : kRoomGroundFill, f.eye,
               fog_on ? glm::vec3(fog->start, fog->end, 1.0f) : glm::vec3(0.0f),
               fog_on ? glm::vec3(fog->color) : glm::vec3(0.0f),
               static_cast<GLint>(walk.locals.size()), lp, lc, ld});
  }

  // The opaque pieces, handed to the rasteriser in parts: a software one shades
  // the first part on its threads while this thread still works out the next
  // part's vertices. Ground tops in reach of a shadow take the lookup only in
  // the windows where one can fall (draw_ground_top).
  void opaque_pass(const Frame& f, int& bound_variant, GLuint& bound) {
    const auto work = [](const Batch& b) {
      return static_cast<std::size_t>(b.index_count) * b.count;  // vertices to work out
    };
    std::size_t total = 0, done = 0;
    for (const auto& b : opaque_batches) total += work(b);
    std::size_t next = total / kDrawParts;
    std::map<float, std::vector<glm::ivec4>> windows_at;  // by the height of a ground top
    // The casters' boxes in pieces, widened by the lookup's reach (with a texel to
    // spare), made at the first ground top that needs them.
    std::vector<std::array<glm::vec3, 8>> shadow_boxes;
    for (const auto& b : opaque_batches) {
      if (b.ground_top) {
        if (shadow_boxes.empty()) {
          const float reach = 3.0f * 2.0f * kShadowReach / static_cast<float>(kShadowSize);
          for (const Item* it : casters) {
            const Box box = box_of(*it, reach);
            for (const auto& piece : box_pieces(box.centre, box.rot, box.half, kShadowPiece))
              shadow_boxes.push_back(piece);
          }
        }
        auto at = windows_at.find(b.top);
        if (at == windows_at.end())
          at = windows_at
                   .emplace(b.top, shadow_windows(shadow_boxes, b.top, walk.sun.dir, f.view_proj,
                                                  f.width, f.height))
                   .first;
        draw_ground_top(b, at->second, bound_variant, bound);
      } else {
        draw_lit(b, bound_variant, bound);
      }
      done += work(b);
      if (done >= next && done < total) {
        glFlush();
        next = done + total / kDrawParts;
      }
    }
  }

  // The sky where nothing was drawn: deeper overhead than at the horizon, only
  // the rows up to the horizon (below it the background already is the
  // horizon's colour). Rooms (no sun) keep their flat background.
  void sky_pass(const Frame& f, int& bound_variant) {
    if (!walk.have_sun) return;
    begin_sky();
    const glm::mat4 inv = glm::inverse(f.view_proj);
    glUniformMatrix4fv(u_inv_view_proj, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(u_eye, 1, glm::value_ptr(f.eye));
    const glm::vec3 horizon(f.background);
    const glm::vec3 zenith = horizon * kZenithTint;
    glUniform3fv(u_horizon, 1, glm::value_ptr(horizon));
    glUniform3fv(u_zenith, 1, glm::value_ptr(zenith));
    glUniform1f(u_rows, static_cast<float>(kSkyRows));
    int first_row = kSkyRows;
    for (int row = kSkyRows; row >= 0; --row) {
      bool above = false;
      for (float x : {-1.0f, 1.0f}) {
        const glm::vec4 far =
            inv * glm::vec4(x, static_cast<float>(row) / kSkyRows * 2.0f - 1.0f, 1.0f, 1.0f);
        above = above || (glm::vec3(far) / far.w - f.eye).y > 0.0f;
      }
      if (!above) break;
      first_row = row;
    }
    if (first_row > 0) --first_row;
    if (first_row < kSkyRows)
      glDrawArrays(GL_TRIANGLE_STRIP, 2 * first_row, 2 * (kSkyRows - first_row + 1));
    end_sky();
    bound_variant = -1;
  }

  // See-through pieces last, far to near, over everything.
  void see_through_pass(int& bound_variant, GLuint& bound) {
    begin_see_through();
    for (const auto& b : transparent_batches) draw_lit(b, bound_variant, bound, true);
    end_see_through();
  }

  // What the next user of the context finds: no culling, depth, textures,
  // vertex array or program of ours.
  static void end_view() {
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glUseProgram(0);
  }

  bool make_shadow_target() {
    glGenTextures(1, &shadow_map);
    glBindTexture(GL_TEXTURE_2D, shadow_map);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_map, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return ok;
  }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

void GlRenderer::init() {
  Impl& m = *impl_;
  // Sharper ground far away; a software rasteriser pays for it several times over
  // the rest of the frame, so there it stays off.
  const auto* gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string name = gl_renderer ? gl_renderer : "";
  m.software =
      name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
  if (!m.software && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m.max_anisotropy);
}

void GlRenderer::render(Scene& scene, int width, int height, bool hidden,
                        const std::vector<glm::vec4>& covered) {
  Impl& m = *impl_;
  m.walk.walk(scene);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  Camera* camera = m.walk.camera;
  if (!camera) {
    glClearColor(kNoCamera.r, kNoCamera.g, kNoCamera.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  const glm::vec4 bg = camera->background;
  const bool first_frame = !m.built;
  m.bring_in_variant();
  if (hidden || !m.ready(!m.walk.locals.empty())) {
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }

  Impl::Frame frame = m.set_up_view(*camera, width, height);
  // The nearest local lights light the scene; the sun (first directional) lights all.
  m.walk.nearest_lights(frame.eye, kMaxLights);
  m.collect(scene, frame.eye, frame.focal);
  m.sort_pieces();
  m.cull_and_batch(frame);

  Impl::begin_opaque();
  const glm::mat4 shadow_proj = m.shadow_pass(frame);
  m.clear_view(frame, covered);
  m.set_lit_frame(frame, shadow_proj, camera->game_object().get<Fog>());
  m.begin_lit();
  int bound_variant = -1;
  GLuint bound = 0;
  m.opaque_pass(frame, bound_variant, bound);
  m.sky_pass(frame, bound_variant);
  m.see_through_pass(bound_variant, bound);
  Impl::end_view();
  // The first frame's interface still has its pixel code to compile: the view goes
  // to the rasteriser now and is drawn meanwhile.
  if (first_frame) glFlush();
}

namespace {

GlWarmup::Job renderer_job(const std::string& name, void (*draw)(const std::string&)) {
  // This file's build stands for the state its draws set.
  static const std::string version = std::string(__DATE__ " " __TIME__) + shaders::kLitVertex +
                                     shaders::kLitFragment + shaders::kDepthVertex +
                                     shaders::kSkyVertex;
  return {name, version, [name, draw] { draw(name); }};
}

}  // namespace

void GlRenderer::warm(const std::string& job) {
  GlRenderer r;
  r.init();
  r.impl_->warm(job);
}

std::vector<GlWarmup::Job> GlRenderer::warmup_jobs() {
  // The lit vertex stage first: its code is the longest to compile. The lit states'
  // fragment stages are compiled apart from it (see warm_stage), so none waits for it.
  // The first frame's states ahead of the cheaper lit variants, which later frames
  // bring in (see lit_ready).
  std::vector<GlWarmup::Job> jobs;
  for (const char* name : {"3d lit vertex", "3d lit 3", "3d depth", "3d sky", "3d lit 4",
                           "3d cover", "3d lit 0", "3d lit 1", "3d lit 2"})
    jobs.push_back(renderer_job(name, &GlRenderer::warm));
  return jobs;
}

std::vector<GlWarmup::Job> GlRenderer::lamp_warmup_jobs(const Scene& scene) {
  bool lamps = false;
  scene.visit([&](GameObject& o) {
    for (auto& c : o.components())
      if (auto* l = dynamic_cast<Light*>(c.get()))
        lamps = lamps || (l->kind != Light::Kind::directional && l->enabled() && o.active());
  });
  if (!lamps) return {};
  return {renderer_job("3d lamps", &GlRenderer::warm)};
}

const std::string& GlRenderer::error() const {
  return impl_->error;
}

void GlRenderer::end_frame(bool wait) {
  if (wait)
    glFinish();
  else
    glFlush();
}

bool write_screenshot(const std::string& path, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows start at the bottom; a PNG's at the top.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < height; ++y)
    std::copy_n(&pixels[static_cast<std::size_t>(height - 1 - y) * row], row, &flipped[y * row]);
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;  // the window is opaque
  return stbi_write_png(path.c_str(), width, height, 4, flipped.data(), static_cast<int>(row)) != 0;
}

}  // namespace engine
