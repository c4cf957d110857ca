#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/render/gl_program.h"
#include "platform/render/gl_textures.h"
#include "platform/render/render_components.h"

namespace engine {

namespace {

constexpr int kMaxLights = 8;

const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_model;
uniform mat3 u_normal_mat;
uniform mat4 u_view_proj;
uniform vec3 u_size;
out vec3 v_world;
out vec3 v_normal;
out vec3 v_local;
out vec3 v_local_n;
void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
  v_world = w.xyz;
  v_normal = u_normal_mat * a_normal;
  v_local = a_pos * u_size;
  v_local_n = a_normal;
  gl_Position = u_view_proj * w;
}
)";

const char* kFragmentShader = R"(#version 300 es
precision highp float;
in vec3 v_world;
in vec3 v_normal;
in vec3 v_local;
in vec3 v_local_n;
uniform vec4 u_color;
uniform sampler2D u_tex;
uniform int u_has_tex;
uniform float u_tex_scale;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;
uniform int u_light_count;
uniform vec4 u_light_pos[8];
uniform vec4 u_light_color[8];
uniform vec4 u_light_dir[8];
uniform vec3 u_cam_pos;
uniform vec3 u_fog;
uniform vec3 u_fog_color;
out vec4 frag;
void main() {
  vec3 n = normalize(v_normal);
  vec4 base = u_color;
  if (u_has_tex == 1) {
    // Texture coordinates in metres on the object, projected along the face's main
    // axis: a 160 m plane repeats its tile instead of stretching one over it.
    vec3 an = abs(v_local_n);
    vec2 uv;
    if (an.y >= an.x && an.y >= an.z) uv = v_local.xz;
    else if (an.x >= an.z) uv = v_local.zy;
    else uv = v_local.xy;
    base *= texture(u_tex, uv * (u_tex_scale / 10.0));
  }
  vec3 view = normalize(u_cam_pos - v_world);
  vec3 light = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5);
  vec3 specular = vec3(0.0);
  float ndl = max(dot(n, -u_sun_dir), 0.0);
  light += u_sun_color * ndl;
  if (ndl > 0.0) specular += u_sun_color * pow(max(dot(n, normalize(view - u_sun_dir)), 0.0), 32.0) * 0.12;
  for (int i = 0; i < u_light_count; ++i) {
    vec3 l = u_light_pos[i].xyz - v_world;
    float d = length(l);
    l /= max(d, 1e-4);
    float r = d / u_light_pos[i].w;
    float att = clamp(1.0 - r * r, 0.0, 1.0);
    att *= att;
    if (u_light_color[i].w > 0.5) att *= smoothstep(0.766, 0.906, dot(-l, u_light_dir[i].xyz));
    light += u_light_color[i].rgb * att * max(dot(n, l), 0.0);
  }
  vec3 c = base.rgb * light + specular;
  if (u_fog.z > 0.5) {
    float dist = length(u_cam_pos - v_world);
    float f = clamp((u_fog.y - dist) / max(u_fog.y - u_fog.x, 1e-3), 0.0, 1.0);
    c = mix(u_fog_color, c, f);
  }
  frag = vec4(c, base.a);
}
)";

struct Vertex {
  glm::vec3 pos;
  glm::vec3 normal;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<unsigned short> indices;

  // A quad around `n`, counter-clockwise seen from outside (u × v = n).
  void quad(const glm::vec3& centre, const glm::vec3& n, const glm::vec3& u, const glm::vec3& v) {
    const auto base = static_cast<unsigned short>(vertices.size());
    vertices.push_back({centre - u * 0.5f - v * 0.5f, n});
    vertices.push_back({centre + u * 0.5f - v * 0.5f, n});
    vertices.push_back({centre + u * 0.5f + v * 0.5f, n});
    vertices.push_back({centre - u * 0.5f + v * 0.5f, n});
    for (unsigned short i : {0, 1, 2, 0, 2, 3})
      indices.push_back(static_cast<unsigned short>(base + i));
  }
};

// Unit meshes centred on the origin; Renderer::size scales them.
MeshData make_box() {
  MeshData m;
  const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  m.quad(x * 0.5f, x, y, z);
  m.quad(-x * 0.5f, -x, z, y);
  m.quad(y * 0.5f, y, z, x);
  m.quad(-y * 0.5f, -y, x, z);
  m.quad(z * 0.5f, z, x, y);
  m.quad(-z * 0.5f, -z, y, x);
  return m;
}

MeshData make_plane() {
  MeshData m;
  m.quad(glm::vec3(0.0f), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1), glm::vec3(1, 0, 0));
  return m;
}

MeshData make_cylinder(int segments = 32) {
  MeshData m;
  auto ring = [](float a) { return glm::vec3(std::sin(a), 0.0f, std::cos(a)); };
  const float step = 6.2831853f / static_cast<float>(segments);
  for (int i = 0; i < segments; ++i) {
    const float a0 = step * static_cast<float>(i), a1 = a0 + step;
    const auto base = static_cast<unsigned short>(m.vertices.size());
    const glm::vec3 r0 = ring(a0), r1 = ring(a1);
    m.vertices.push_back({r0 * 0.5f + glm::vec3(0, -0.5f, 0), r0});
    m.vertices.push_back({r1 * 0.5f + glm::vec3(0, -0.5f, 0), r1});
    m.vertices.push_back({r1 * 0.5f + glm::vec3(0, 0.5f, 0), r1});
    m.vertices.push_back({r0 * 0.5f + glm::vec3(0, 0.5f, 0), r0});
    for (unsigned short k : {0, 1, 2, 0, 2, 3})
      m.indices.push_back(static_cast<unsigned short>(base + k));
    // Caps: fans, counter-clockwise from outside.
    const auto cap = static_cast<unsigned short>(m.vertices.size());
    const glm::vec3 up(0, 1, 0);
    m.vertices.push_back({glm::vec3(0, 0.5f, 0), up});
    m.vertices.push_back({r0 * 0.5f + glm::vec3(0, 0.5f, 0), up});
    m.vertices.push_back({r1 * 0.5f + glm::vec3(0, 0.5f, 0), up});
    m.vertices.push_back({glm::vec3(0, -0.5f, 0), -up});
    m.vertices.push_back({r1 * 0.5f + glm::vec3(0, -0.5f, 0), -up});
    m.vertices.push_back({r0 * 0.5f + glm::vec3(0, -0.5f, 0), -up});
    for (unsigned short k = 0; k < 6; ++k)
      m.indices.push_back(static_cast<unsigned short>(cap + k));
  }
  return m;
}

MeshData make_sphere(int slices = 32, int stacks = 16) {
  MeshData m;
  for (int j = 0; j <= stacks; ++j) {
    const float t = 3.14159265f * static_cast<float>(j) / static_cast<float>(stacks);
    for (int i = 0; i <= slices; ++i) {
      const float p = 6.2831853f * static_cast<float>(i) / static_cast<float>(slices);
      const glm::vec3 n(std::sin(t) * std::sin(p), std::cos(t), std::sin(t) * std::cos(p));
      m.vertices.push_back({n * 0.5f, n});
    }
  }
  const int row = slices + 1;
  for (int j = 0; j < stacks; ++j) {
    for (int i = 0; i < slices; ++i) {
      const auto tl = static_cast<unsigned short>(j * row + i),
                 tr = static_cast<unsigned short>(tl + 1);
      const auto bl = static_cast<unsigned short>(tl + row),
                 br = static_cast<unsigned short>(bl + 1);
      for (unsigned short k : {bl, br, tr, bl, tr, tl}) m.indices.push_back(k);
    }
  }
  return m;
}

struct GlMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
};

GlMesh upload(const MeshData& d) {
  GlMesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(Vertex)),
               d.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(d.indices.size() * sizeof(unsigned short)), d.indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glBindVertexArray(0);
  m.count = static_cast<GLsizei>(d.indices.size());
  return m;
}

GLuint compile(GLenum kind, const char* source, std::string* error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error) *error = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint gl_build_program(const char* vs, const char* fs, std::string* error) {
  // The sources are GLSL ES 3.00. A desktop context reads them as they are when it
  // has ES 3 compatibility; else they are also valid GLSL 3.30 under that header.
  const bool as_330 = epoxy_is_desktop_gl() && !epoxy_has_gl_extension("GL_ARB_ES3_compatibility");
  auto source = [&](const char* s) {
    const std::string text = s;
    const std::string es = "#version 300 es";
    return as_330 && text.rfind(es, 0) == 0 ? "#version 330 core" + text.substr(es.size()) : text;
  };
  const std::string vs_text = source(vs), fs_text = source(fs);
  GLuint v = compile(GL_VERTEX_SHADER, vs_text.c_str(), error);
  if (!v) return 0;
  GLuint f = compile(GL_FRAGMENT_SHADER, fs_text.c_str(), error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string("program: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

struct GlRenderer::Impl {
  GLuint program = 0;
  GlMesh box, plane, cylinder, sphere;
  struct CachedTexture {
    TextureStyle style;
    GLuint id = 0;
  };
  std::map<std::string, CachedTexture> textures;
  const Scene* textures_scene = nullptr;
  float max_anisotropy = 0.0f;

  struct Uniforms {
    GLint model, normal_mat, view_proj, size, color, tex, has_tex, tex_scale, sun_dir, sun_color,
        ambient_sky, ambient_ground, light_count, light_pos, light_color, light_dir, cam_pos, fog,
        fog_color;
  } u{};

  struct Item {
    const GlMesh* mesh;
    glm::mat4 model;
    glm::vec3 size;
    glm::vec4 color;
    GLuint texture;
    float tex_scale;
    float distance;
  };
  std::vector<Item> opaque, transparent;

  ~Impl() {
    for (auto& [name, t] : textures) glDeleteTextures(1, &t.id);
    for (GlMesh* m : {&box, &plane, &cylinder, &sphere}) {
      if (!m->vao) continue;
      glDeleteVertexArrays(1, &m->vao);
      glDeleteBuffers(1, &m->vbo);
      glDeleteBuffers(1, &m->ibo);
    }
    if (program) glDeleteProgram(program);
  }

  const GlMesh& mesh_for(const std::string& name) const {
    if (name == "plane") return plane;
    if (name == "cylinder") return cylinder;
    if (name == "sphere") return sphere;
    return box;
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
    const auto pixels = make_pattern_pixels(style);
    glBindTexture(GL_TEXTURE_2D, cached.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPatternSize, kPatternSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (max_anisotropy > 1.0f)
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(max_anisotropy, 8.0f));
    return cached.id;
  }

  void collect(GameObject& o, const Scene& scene, const glm::vec3& eye) {
    for (auto& c : o.components()) {
      auto* r = dynamic_cast<Renderer*>(c.get());
      if (!r || !r->enabled()) continue;
      static Material fallback;  // a renderer without a material draws plain white
      Material& mat = r->material ? r->current_material() : fallback;
      if (mat.color.a <= 0.0f) continue;  // invisible markers
      Item item{};
      item.mesh = &mesh_for(r->mesh);
      const glm::vec3 pos = o.position();
      item.model = glm::translate(glm::mat4(1.0f), pos) * glm::mat4_cast(o.rotation()) *
                   glm::scale(glm::mat4(1.0f), r->size);
      item.size = r->size;
      item.color = mat.color;
      item.tex_scale = 1.0f;
      item.texture = texture_for(scene, mat.main_texture.name, &item.tex_scale);
      item.distance = glm::length(pos - eye);
      (mat.color.a < 0.999f ? transparent : opaque).push_back(item);
    }
    for (auto& child : o.children())
      if (child->active_self()) collect(*child, scene, eye);
  }

  void draw(const Item& it) {
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(it.model));
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
    glUniformMatrix3fv(u.normal_mat, 1, GL_FALSE, glm::value_ptr(nm));
    glUniform3fv(u.size, 1, glm::value_ptr(it.size));
    glUniform4fv(u.color, 1, glm::value_ptr(it.color));
    glUniform1i(u.has_tex, it.texture ? 1 : 0);
    glUniform1f(u.tex_scale, it.tex_scale);
    glBindTexture(GL_TEXTURE_2D, it.texture);
    glBindVertexArray(it.mesh->vao);
    glDrawElements(GL_TRIANGLES, it.mesh->count, GL_UNSIGNED_SHORT, nullptr);
  }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

bool GlRenderer::init(std::string* error) {
  Impl& m = *impl_;
  m.program = gl_build_program(kVertexShader, kFragmentShader, error);
  if (!m.program) return false;
  auto loc = [&](const char* name) { return glGetUniformLocation(m.program, name); };
  m.u = {loc("u_model"),       loc("u_normal_mat"), loc("u_view_proj"),   loc("u_size"),
         loc("u_color"),       loc("u_tex"),        loc("u_has_tex"),     loc("u_tex_scale"),
         loc("u_sun_dir"),     loc("u_sun_color"),  loc("u_ambient_sky"), loc("u_ambient_ground"),
         loc("u_light_count"), loc("u_light_pos"),  loc("u_light_color"), loc("u_light_dir"),
         loc("u_cam_pos"),     loc("u_fog"),        loc("u_fog_color")};
  m.box = upload(make_box());
  m.plane = upload(make_plane());
  m.cylinder = upload(make_cylinder());
  m.sphere = upload(make_sphere());
  // Sharper ground far away; a software rasteriser pays for it several times over
  // the rest of the frame, so there it stays off.
  const auto* gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string name = gl_renderer ? gl_renderer : "";
  const bool software =
      name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
  if (!software && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m.max_anisotropy);
  return true;
}

void GlRenderer::render(Scene& scene, int width, int height, bool hidden) {
  Impl& m = *impl_;
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);

  Camera* camera = nullptr;
  for (Camera* c : scene.all<Camera>())
    if (c->active_and_enabled()) {
      camera = c;
      break;
    }
  if (!camera) {
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  const glm::vec4 bg = camera->background;
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (hidden) return;

  // The camera looks along its +z with +y up and +x to the right of the picture
  // (the scenes are laid out that way), which mirrors GL's right-handed view.
  GameObject& cam = camera->game_object();
  const glm::vec3 eye = cam.position();
  const glm::quat rot = cam.rotation();
  const glm::vec3 right = rot * glm::vec3(1, 0, 0), up = rot * glm::vec3(0, 1, 0),
                  fwd = rot * glm::vec3(0, 0, 1);
  glm::mat4 view(1.0f);
  for (int i = 0; i < 3; ++i) {
    view[i][0] = right[i];
    view[i][1] = up[i];
    view[i][2] = -fwd[i];
  }
  view[3][0] = -glm::dot(right, eye);
  view[3][1] = -glm::dot(up, eye);
  view[3][2] = glm::dot(fwd, eye);
  const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  const float near_plane = std::max(camera->near_plane, 0.01f);
  const float far_plane = std::max(camera->far_plane, near_plane + 1.0f);
  const glm::mat4 proj = glm::perspective(glm::radians(std::clamp(camera->fov, 5.0f, 170.0f)),
                                          aspect, near_plane, far_plane);
  const glm::mat4 view_proj = proj * view;

  // Lights: the first directional one is the sun; the nearest others light locally.
  glm::vec3 sun_dir(0, -1, 0), sun_color(0.0f);
  struct Local {
    glm::vec4 pos, color, dir;
    float distance;
  };
  std::vector<Local> locals;
  bool have_sun = false;
  for (Light* l : scene.all<Light>()) {
    if (!l->active_and_enabled()) continue;
    GameObject& o = l->game_object();
    const glm::vec3 c = glm::vec3(l->color) * l->intensity;
    if (l->kind == "directional") {
      if (have_sun) continue;
      have_sun = true;
      sun_dir = glm::normalize(o.rotation() * glm::vec3(0, 0, 1));
      sun_color = c;
    } else {
      const glm::vec3 p = o.position();
      locals.push_back({glm::vec4(p, std::max(l->range, 0.01f)),
                        glm::vec4(c, l->kind == "spot" ? 1.0f : 0.0f),
                        glm::vec4(glm::normalize(o.rotation() * glm::vec3(0, 0, 1)), 0.0f),
                        glm::length(p - eye)});
    }
  }
  std::stable_sort(locals.begin(), locals.end(),
                   [](const Local& a, const Local& b) { return a.distance < b.distance; });
  if (locals.size() > kMaxLights) locals.resize(kMaxLights);
  glm::vec4 lp[kMaxLights], lc[kMaxLights], ld[kMaxLights];
  for (std::size_t i = 0; i < locals.size(); ++i) {
    lp[i] = locals[i].pos;
    lc[i] = locals[i].color;
    ld[i] = locals[i].dir;
  }
  // Without a sun the scene is a lit room: more fill so nothing is pitch black.
  const glm::vec3 sky = have_sun ? glm::vec3(0.42f, 0.45f, 0.52f) : glm::vec3(0.40f, 0.40f, 0.44f);
  const glm::vec3 ground =
      have_sun ? glm::vec3(0.22f, 0.21f, 0.20f) : glm::vec3(0.22f, 0.22f, 0.24f);

  Fog* fog = cam.get<Fog>();
  const bool fog_on = fog && fog->enabled();

  glUseProgram(m.program);
  glUniformMatrix4fv(m.u.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
  glUniform3fv(m.u.sun_dir, 1, glm::value_ptr(sun_dir));
  glUniform3fv(m.u.sun_color, 1, glm::value_ptr(sun_color));
  glUniform3fv(m.u.ambient_sky, 1, glm::value_ptr(sky));
  glUniform3fv(m.u.ambient_ground, 1, glm::value_ptr(ground));
  glUniform1i(m.u.light_count, static_cast<GLint>(locals.size()));
  glUniform4fv(m.u.light_pos, kMaxLights, glm::value_ptr(lp[0]));
  glUniform4fv(m.u.light_color, kMaxLights, glm::value_ptr(lc[0]));
  glUniform4fv(m.u.light_dir, kMaxLights, glm::value_ptr(ld[0]));
  glUniform3fv(m.u.cam_pos, 1, glm::value_ptr(eye));
  const glm::vec3 fog_params = fog_on ? glm::vec3(fog->start, fog->end, 1.0f) : glm::vec3(0.0f);
  glUniform3fv(m.u.fog, 1, glm::value_ptr(fog_params));
  const glm::vec3 fog_color = fog_on ? glm::vec3(fog->color) : glm::vec3(0.0f);
  glUniform3fv(m.u.fog_color, 1, glm::value_ptr(fog_color));
  glUniform1i(m.u.tex, 0);
  glActiveTexture(GL_TEXTURE0);

  m.opaque.clear();
  m.transparent.clear();
  for (auto& top : scene.root().children())
    if (top->active_self()) m.collect(*top, scene, eye);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the mirrored view turns counter-clockwise meshes clockwise
  glDisable(GL_BLEND);
  for (const auto& it : m.opaque) m.draw(it);

  // See-through things last, far to near, without writing depth.
  std::stable_sort(
      m.transparent.begin(), m.transparent.end(),
      [](const Impl::Item& a, const Impl::Item& b) { return a.distance > b.distance; });
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // Flat see-through decals (goals, oil) sit just above the ground: pull them forward.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -2.0f);
  for (const auto& it : m.transparent) m.draw(it);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  glUseProgram(0);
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
