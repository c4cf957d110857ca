/*
 * Holds what component types declare about themselves and converts scene-file JSON into typed
 * field values. Registrars add a TypeInfo under each type's name, and lookups give null for an
 * unknown name, leaving the error to the caller. The field readers check the JSON kind before
 * converting and report a mismatch through LoadContext::fail, which throws, so code after a failed
 * check does not run. Statics are wrapped in closures over their address that read, write and
 * reset them as text.
 */
#include "platform/core/registry.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

std::vector<int> range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

// Spans are joined in the order given, with repeats kept: {1, 3} and {7, 8} give 1, 2, 3, 7, 8.
std::vector<int> ranges(std::initializer_list<std::pair<int, int>> spans) {
  std::vector<int> v;
  for (auto [a, b] : spans)
    for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

// Families are skipped because their name is only a prefix: a bare "Lvl" is not a field.
const FieldInfo* TypeInfo::field(const std::string& name) const {
  for (auto& f : fields)
    if (f.indices.empty() && f.name == name) return &f;
  return nullptr;
}

const FieldInfo* TypeInfo::field_or_family_entry(const std::string& name, int* index) const {
  // A plain field with the exact name wins over a family entry, and index -1 tells the caller
  // which it got.
  if (const FieldInfo* f = field(name)) {
    *index = -1;
    return f;
  }
  for (auto& f : fields) {
    // Requiring a name longer than the prefix also means digits is not empty when its first
    // character is read below.
    if (f.indices.empty() || name.size() <= f.name.size() || name.compare(0, f.name.size(), f.name))
      continue;
    const std::string digits = name.substr(f.name.size());
    if (digits[0] == '0' && digits.size() > 1) continue;  // Lvl01 is not Lvl1
    int n = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole rest must be a number: "Lvl12" gives 12, while "Lvl12b" stops at the b. The search
    // goes on, since another family may have a longer prefix that fits.
    if (ec != std::errc() || p != digits.data() + digits.size()) continue;
    for (int i : f.indices)
      if (i == n) {
        *index = n;
        return &f;
      }
  }
  return nullptr;
}

const OpInfo* TypeInfo::op(const std::string& name) const {
  for (auto& o : ops)
    if (o.name == name) return &o;
  return nullptr;
}

const RoutineInfo* TypeInfo::routine(const std::string& name) const {
  for (auto& r : routines)
    if (r.name == name) return &r;
  return nullptr;
}

const StaticInfo* TypeInfo::static_field(const std::string& name) const {
  for (auto& s : statics)
    if (s.name == name) return &s;
  return nullptr;
}

Registry& Registry::instance() {
  // Built on first use, so registrars in other source files can call it whatever order their
  // static initialisation runs in.
  static Registry r;
  return r;
}

const TypeInfo* Registry::find(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index type) const {
  // The map is keyed by name, so a search by C++ type walks all entries.
  for (auto& [n, t] : types_)
    if (t->type == type) return t.get();
  return nullptr;
}

std::vector<const TypeInfo*> Registry::types() const {
  std::vector<const TypeInfo*> v;
  for (auto& [n, t] : types_) v.push_back(t.get());
  return v;
}

TypeInfo& Registry::add(std::string name, std::type_index type) {
  // Indexing creates an empty slot for a new name, so a filled one means a duplicate. The name is
  // moved from only after the key has been copied from it.
  auto& slot = types_[name];
  if (slot) throw std::logic_error("component type registered twice: " + name);
  slot = std::make_unique<TypeInfo>();
  slot->name = std::move(name);
  slot->type = type;
  // The entry lives on the heap, so this reference stays good while more types are added; the
  // registrar fills in the rest through it.
  return *slot;
}

void Registry::reset_statics() const {
  for (auto& [n, t] : types_)
    for (auto& s : t->statics) s.reset();
}

std::unique_ptr<Component> Registry::create(const TypeInfo& type) const {
  auto c = type.create();
  // The component keeps a pointer to the registry's entry, so type must be one that outlives it.
  c->type_ = &type;
  return c;
}

// ---- statics ----------------------------------------------------------------

StaticInfo make_static(std::string name, int* p) {
  return {std::move(name), "int", [p] { return std::to_string(*p); },
          [p](const std::string& v) {
            // Parsed wider than int so that "3000000000" is read and then refused by the range
            // test; longer numbers fail in ec. A refused value leaves the static unchanged.
            long long n = 0;
            auto [e, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || e != v.data() + v.size() || n < INT32_MIN || n > INT32_MAX)
              return false;
            *p = static_cast<int>(n);
            return true;
          },
          [p] { *p = 0; }};
}

StaticInfo make_static(std::string name, bool* p) {
  return {std::move(name), "bool", [p] { return std::string(*p ? "true" : "false"); },
          [p](const std::string& v) {
            if (v == "true" || v == "1")
              *p = true;
            else if (v == "false" || v == "0")
              *p = false;
            else
              return false;
            return true;
          },
          [p] { *p = false; }};
}

StaticInfo make_static(std::string name, float* p) {
  return {std::move(name), "float",
          [p] {
            std::ostringstream s;
            s << *p;
            return s.str();
          },
          [p](const std::string& v) {
            char* end = nullptr;
            const float f = std::strtof(v.c_str(), &end);
            // strtof reads an empty string as 0 without leaving text behind, so that is tested
            // apart. *end catches trailing text, and isfinite refuses "inf", "nan" and overflow.
            if (v.empty() || *end || !std::isfinite(f)) return false;
            *p = f;
            return true;
          },
          [p] { *p = 0.0f; }};
}

// ---- field readers ------------------------------------------------------------

namespace {
const char* json_kind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "an object";
    default:
      return "a number";
  }
}
[[noreturn]] void wrong(const Json& j, const char* want, LoadContext& ctx) {
  ctx.fail(std::string("expected ") + want + ", got " + json_kind(j));
}
float number(const Json& j, LoadContext& ctx) {
  if (!j.is_number()) wrong(j, "a number", ctx);
  const float f = j.get<float>();
  // A number such as 1e39 fits JSON's double but not a float, where it would turn into infinity.
  if (!std::isfinite(f)) ctx.fail("number " + j.dump() + " out of range");
  return f;
}
}  // namespace

void read_field(int& out, const Json& j, LoadContext& ctx) {
  // 3.0 is refused too, because the parser stores it as a floating-point number.
  if (!j.is_number_integer()) wrong(j, "a whole number", ctx);
  // Tested while still unsigned: 18446744073709551615 would become -1 as a long long and pass the
  // range test below.
  if (j.is_number_unsigned() && j.get<unsigned long long>() > INT32_MAX)
    ctx.fail("number out of 32-bit range");
  const auto v = j.get<long long>();
  if (v < INT32_MIN || v > INT32_MAX) ctx.fail("number out of 32-bit range");
  out = static_cast<int>(v);
}
void read_field(float& out, const Json& j, LoadContext& ctx) {
  out = number(j, ctx);
}
void read_field(bool& out, const Json& j, LoadContext& ctx) {
  if (!j.is_boolean()) wrong(j, "true or false", ctx);
  out = j.get<bool>();
}
void read_field(std::string& out, const Json& j, LoadContext& ctx) {
  out = string_of(j, "a string", ctx);
}
void read_field(glm::vec3& out, const Json& j, LoadContext& ctx) {
  if (!j.is_array() || j.size() != 3) wrong(j, "a list of 3 numbers", ctx);
  for (int i = 0; i < 3; ++i) out[i] = number(j[i], ctx);
}
void read_field(glm::vec4& out, const Json& j, LoadContext& ctx) {
  if (j.is_string()) {  // "#rrggbb" or "#rrggbbaa"
    const std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      unsigned v = 0;
      auto [e, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), v, 16);
      if (ec == std::errc() && e == s.data() + s.size()) {
        // Six digits get an opaque alpha: "#ff8000" parses to 0xff8000, becomes 0xff8000ff, and
        // comes out as about (1, 0.5, 0, 1).
        if (s.size() == 7) v = (v << 8) | 0xffu;
        out = glm::vec4((v >> 24) & 0xff, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff) / 255.0f;
        return;
      }
    }
    ctx.fail("colour \"" + s + "\" is not #rrggbb or #rrggbbaa");
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    wrong(j, "a colour: [r, g, b], [r, g, b, a] or \"#rrggbb\"", ctx);
  // Starting from ones leaves alpha at 1 for a three-number list. List values are stored as given,
  // not divided by 255.
  out = glm::vec4(1.0f);
  for (std::size_t i = 0; i < j.size(); ++i) out[i] = number(j[i], ctx);
}
void read_field(Texture& out, const Json& j, LoadContext& ctx) {
  if (!j.is_string()) wrong(j, "a texture name", ctx);
  out = ctx.texture(j.get_ref<const std::string&>());
}

GameObject& read_object_path(const Json& j, LoadContext& ctx) {
  if (!j.is_string()) wrong(j, "an object path", ctx);
  return ctx.object_at(j.get_ref<const std::string&>());
}

void FieldCodec<Material*>::read(Material*& out, const Json& j, LoadContext& ctx) {
  if (!j.is_string()) wrong(j, "a material name", ctx);
  out = &ctx.material(j.get_ref<const std::string&>());
}

void fail_missing_component(GameObject& o, std::type_index type, LoadContext& ctx) {
  // A type that was never registered is named by its C++ type_info name instead.
  const TypeInfo* t = Registry::instance().find(type);
  ctx.fail("object \"" + o.path() + "\" has no " + (t ? t->name : std::string(type.name())));
}

void expect_array(const Json& j, LoadContext& ctx) {
  if (!j.is_array()) wrong(j, "a list", ctx);
}
const std::string& string_of(const Json& j, const char* want, LoadContext& ctx) {
  if (!j.is_string()) wrong(j, want, ctx);
  // Refers to the text inside j, so it is valid only while j is alive and unchanged.
  return j.get_ref<const std::string&>();
}
// The header includes only the JSON forward declarations, so its templates reach list items
// through these functions. The index must be below array_size; it is not checked here.
const Json& array_at(const Json& j, std::size_t i) {
  return j[i];
}
std::size_t array_size(const Json& j) {
  return j.size();
}

}  // namespace engine
