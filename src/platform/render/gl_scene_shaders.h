#pragma once
// The 3D view's shaders (GLSL ES 3.00): the lit pass, the sun's depth pass and the sky.
// Each drawn piece is an instance: its centre and texture scale, its rotation (a
// quaternion), its size and its material colour come per instance, so repeated
// pieces share one draw.

namespace engine::shaders {

// Shared by the lit and the depth pass: where a model vertex lands in the world.
#define KERBSIDE_INSTANCE_INPUTS             \
  "layout(location = 0) in vec3 a_pos;\n"    \
  "layout(location = 1) in vec3 a_normal;\n" \
  "layout(location = 2) in vec4 a_color;\n"  \
  "layout(location = 3) in vec4 i_pos;\n"    \
  "layout(location = 4) in vec4 i_rot;\n"    \
  "layout(location = 5) in vec4 i_size;\n"   \
  "layout(location = 6) in vec4 i_color;\n"  \
  "vec3 turn(vec4 q, vec3 v) { return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v); }\n"

// What the lit vertex stage hands the lit fragment stage (`dir`: "out" there,
// "in" here): stages joined in a pipeline must declare it alike, the warm-up's
// stand-ins too. A face's colour is its own (every model colours whole faces):
// flat, so a software rasteriser does not interpolate it. The fog is folded into
// the light (a software rasteriser interpolates every output at every pixel): v_lit
// is the light a shadow leaves, v_sun_shine the sun's diffuse share a shadow takes
// away and its highlight (both times u_sun_color), v_fog what is left of the
// surface through the fog.
#define KERBSIDE_LIT_VARYINGS(dir)                                                        \
  dir " vec2 v_uv;\n"                                                                     \
      "flat " dir                                                                         \
      " vec4 v_base;\n"                                                                   \
      "flat " dir " float v_textured;\n" dir " vec3 v_shadow;\n" dir " vec3 v_lit;\n" dir \
      " vec2 v_sun_shine;\n" dir " float v_fog;\n"

// Light and fog are worked out per vertex: models are flat-shaded (a face's
// vertices share its normal) and the tops of large pieces are finely cut (a lamp's
// pool on a floor needs it), so per pixel there are only the texture and the sun's
// shadow, which a software rasteriser can pay for over a whole screen. Built with
// LAMPS 1, and where programs can share a vertex stage also with LAMPS 0 for
// scenes without local lights: the lamps' loop is most of what a software
// rasteriser spends compiling this shader.
inline const char* kLitVertex = KERBSIDE_INSTANCE_INPUTS R"(
uniform mat4 u_view_proj;
uniform mat4 u_shadow_proj;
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
)" KERBSIDE_LIT_VARYINGS("out") R"(void main() {
  vec3 local = a_pos * i_size.xyz;
  vec3 w = i_pos.xyz + turn(i_rot, local);
  vec3 n = normalize(turn(i_rot, a_normal / max(abs(i_size.xyz), vec3(1e-4))));
  // Texture coordinates in metres on the object, projected along the face's main
  // axis: a 160 m plane repeats its tile instead of stretching one over it.
  vec3 an = abs(a_normal);
  vec2 uv = (an.y >= an.x && an.y >= an.z) ? local.xz : (an.x >= an.z ? local.zy : local.xy);
  v_uv = uv * (i_pos.w / 10.0);
  // Paint takes the material's colour (and texture); other parts keep their own.
  v_textured = a_color.a;
  v_base = vec4(a_color.a > 0.5 ? i_color.rgb * a_color.rgb : a_color.rgb, i_color.a);

  vec3 light = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5);
#if LAMPS
  for (int i = 0; i < u_light_count; ++i) {
    vec3 l = u_light_pos[i].xyz - w;
    float d = length(l);
    l /= max(d, 1e-4);
    float r = d / u_light_pos[i].w;
    float att = clamp(1.0 - r * r, 0.0, 1.0);
    att *= att;
    if (u_light_color[i].w > 0.5) att *= smoothstep(0.766, 0.906, dot(-l, u_light_dir[i].xyz));
    light += u_light_color[i].rgb * att * max(dot(n, l), 0.0);
  }
#endif
  float ndl = max(dot(n, -u_sun_dir), 0.0);
  vec3 view = normalize(u_cam_pos - w);
  float shine = ndl > 0.0 ? pow(max(dot(n, normalize(view - u_sun_dir)), 0.0), 32.0) * 0.12 : 0.0;
  float dist = length(u_cam_pos - w);
  float fog = u_fog.z > 0.5 ? clamp((u_fog.y - dist) / max(u_fog.y - u_fog.x, 1e-3), 0.0, 1.0) : 1.0;
  // In shadow the sun still gives 35 % (the sky's bounce), and no highlight.
  v_lit = fog * (light + u_sun_color * (0.35 * ndl));
  v_sun_shine = fog * vec2(0.65 * ndl, shine);
  v_fog = fog;

  vec4 s = u_shadow_proj * vec4(w, 1.0);
  v_shadow = vec3(s.xy, s.z - 0.0015);
  gl_Position = u_view_proj * vec4(w, 1.0);
}
)";

// Without shadows the depth map is cleared to "lit". Built in variants (TEXTURED,
// SHADOWED 0 or 1, defined in front of this): a software rasteriser runs both
// sides of every branch, so a piece that needs no texture, or lies where no shadow
// can fall, is drawn by a variant without the lookup.
inline const char* kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;
)" KERBSIDE_LIT_VARYINGS("in") R"(uniform sampler2D u_tex;
uniform sampler2DShadow u_shadow_map;
uniform vec3 u_sun_color;
uniform vec3 u_fog_color;
out vec4 frag;
void main() {
  vec3 base = v_base.rgb;
#if TEXTURED
  base *= mix(vec3(1.0), texture(u_tex, v_uv).rgb, v_textured);
#endif
  // Beyond the map the lookup clamps to its border, which is kept "lit".
  float lit = 1.0;
#if SHADOWED
  // Two filtered lookups a texel and a half apart across a diagonal: with the
  // map's own bilinear comparison, a soft edge instead of its stair steps.
  vec2 t = vec2(0.75, 0.4) / vec2(textureSize(u_shadow_map, 0));
  lit = 0.5 * (texture(u_shadow_map, v_shadow + vec3(t, 0.0)) +
               texture(u_shadow_map, v_shadow - vec3(t, 0.0)));
#endif
  vec3 sun = u_sun_color * (base * v_sun_shine.x + v_sun_shine.y);
  frag = vec4(base * v_lit + sun * lit + u_fog_color * (1.0 - v_fog), v_base.a);
}
)";

// Stand-ins for the warm-up's draws: each lit stage is compiled beside one of these.
inline const char* kStandInVertex =
    "#version 300 es\nlayout(location = 0) in vec3 a_pos;\n" KERBSIDE_LIT_VARYINGS(
        "out") R"(void main() {
  v_uv = a_pos.xy;
  v_base = vec4(a_pos, 1.0);
  v_textured = a_pos.x;
  v_shadow = a_pos;
  v_lit = a_pos;
  v_sun_shine = a_pos.xy;
  v_fog = a_pos.z;
  gl_Position = vec4(a_pos, 1.0);
}
)";

inline const char* kStandInFragment =
    "#version 300 es\nprecision highp float;\n" KERBSIDE_LIT_VARYINGS("in") R"(out vec4 frag;
void main() {
  frag = v_base + vec4(v_uv, v_sun_shine) + vec4(v_shadow + v_lit, v_textured + v_fog);
}
)";

inline const char* kDepthVertex = "#version 300 es\n" KERBSIDE_INSTANCE_INPUTS R"(
uniform mat4 u_light_view_proj;
void main() {
  vec3 w = i_pos.xyz + turn(i_rot, a_pos * i_size.xyz);
  gl_Position = u_light_view_proj * vec4(w, 1.0);
}
)";

inline const char* kDepthFragment = R"(#version 300 es
precision mediump float;
out vec4 frag;
void main() { frag = vec4(1.0); }
)";

#undef KERBSIDE_INSTANCE_INPUTS
#undef KERBSIDE_LIT_VARYINGS

// A strip of rows over the screen at the far plane, drawn where nothing else is;
// the colour runs from the horizon up to the zenith by the height of each row's
// view ray, worked out per vertex so a pixel costs next to nothing.
inline const char* kSkyVertex = R"(#version 300 es
uniform mat4 u_inv_view_proj;
uniform vec3 u_eye;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
uniform float u_rows;
out vec3 v_color;
void main() {
  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1) / u_rows) * 2.0 - 1.0;
  vec4 far = u_inv_view_proj * vec4(p, 1.0, 1.0);
  float up = clamp(normalize(far.xyz / far.w - u_eye).y, 0.0, 1.0);
  v_color = mix(u_horizon, u_zenith, sqrt(up));
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline const char* kSkyFragment = R"(#version 300 es
precision mediump float;
in vec3 v_color;
out vec4 frag;
void main() { frag = vec4(v_color, 1.0); }
)";

}  // namespace engine::shaders
