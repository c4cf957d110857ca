#pragma once
// The component registry: each component type declares once, in a describe()
// function, its fields (by the names scene files use), its button operations, its
// named routines and its class-level statics. The scene loader, the buttons and the
// scenario runner all work from these declarations.
//
//   void GamePlayParking::describe(engine::TypeBuilder<GamePlayParking>& t) {
//     t.field("player", &GamePlayParking::player)
//      .family("Lvl", engine::range(1, 40), &GamePlayParking::Lvl)
//      .op("Pause", &GamePlayParking::Pause)
//      .routine("GameCompleted", &GamePlayParking::GameCompleted)
//      .static_field("iscompleted", &GamePlayParking::iscompleted);
//   }
//   KERB_COMPONENT(GamePlayParking)   // in the .cpp
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/material.h"
#include "platform/core/routine.h"

namespace engine {

// Objects keep their keys in the file's order, side by side: a scene's objects have
// a handful of keys each, and building a scene walks every one of them, which a
// tree of keys scattered over the heap makes several times slower on a busy
// machine. Adding a key may move the others: look a key up again after adding one.
using Json = nlohmann::ordered_json;

struct SceneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a field reader may ask of the scene being loaded. Every failure throws
// SceneError with the file, object path and field already in the message.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual GameObject& object_at(const std::string& path) = 0;
  virtual Material& material(const std::string& name) = 0;
  virtual Texture texture(const std::string& name) = 0;
  [[noreturn]] void fail(const std::string& what) { throw SceneError(where() + ": " + what); }

 protected:
  virtual std::string where() const = 0;  // "file: object path: Type.field"
};

std::vector<int> range(int first, int last);  // inclusive
std::vector<int> ranges(std::initializer_list<std::pair<int, int>> spans);

struct FieldInfo {
  std::string name;          // a family's prefix
  std::vector<int> indices;  // a family's numbers; empty for a plain field
  std::string kind;          // for messages
  bool required = false;     // object references must be wired
  std::function<void(Component&, const Json&, LoadContext&, int index)> assign;
  std::function<std::vector<GameObject*>(const Component&, int index)> objects;
  std::function<bool(const Component&, int index)> is_set;
  // A plain value's entry read once into a setter, which a later build of the
  // same document calls in place of reading the entry again. Empty for numbered
  // families and references (those name objects of each build anew).
  std::function<std::function<void(Component&)>(const Json&, LoadContext&)> prepare;
};

struct OpInfo {
  std::string name;
  std::function<void(Component&)> call;
};

struct RoutineInfo {
  std::string name;
  std::function<Routine(Component&)> make;
};

struct StaticInfo {
  std::string name;
  std::string kind;  // "int", "bool", "float"
  std::function<std::string()> get;
  std::function<bool(const std::string&)> set;  // false: value not of the kind
  std::function<void()> reset;
};

struct TypeInfo {
  std::string name;
  std::type_index type{typeid(void)};
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  std::vector<RoutineInfo> routines;
  std::vector<StaticInfo> statics;
  std::vector<std::function<void(Component&, LoadContext&)>> checks;

  const FieldInfo* field(const std::string& name) const;
  // "Lvl12" against a family "Lvl" with 12 among its numbers.
  const FieldInfo* field_or_family_entry(const std::string& name, int* index) const;
  const OpInfo* op(const std::string& name) const;
  const RoutineInfo* routine(const std::string& name) const;
  const StaticInfo* static_field(const std::string& name) const;
};

class Registry {
 public:
  static Registry& instance();
  const TypeInfo* find(const std::string& name) const;
  const TypeInfo* find(std::type_index type) const;
  std::vector<const TypeInfo*> types() const;
  TypeInfo& add(std::string name, std::type_index type);
  // Class-level fields back to 0/false, as at application start.
  void reset_statics() const;
  std::unique_ptr<Component> create(const TypeInfo& type) const;

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>> types_;
};

// ---- field readers --------------------------------------------------------

template <class M, class = void>
struct FieldCodec;  // not a field kind the loader knows

void read_field(int& out, const Json& j, LoadContext& ctx);
void read_field(float& out, const Json& j, LoadContext& ctx);
void read_field(bool& out, const Json& j, LoadContext& ctx);
void read_field(std::string& out, const Json& j, LoadContext& ctx);
void read_field(glm::vec3& out, const Json& j, LoadContext& ctx);
void read_field(glm::vec4& out, const Json& j, LoadContext& ctx);  // colours
void read_field(Texture& out, const Json& j, LoadContext& ctx);
GameObject& read_object_path(const Json& j, LoadContext& ctx);
[[noreturn]] void fail_missing_component(GameObject& o, std::type_index type, LoadContext& ctx);
void expect_array(const Json& j, LoadContext& ctx);
// The text of a string entry (it fails the load naming `want` otherwise).
const std::string& string_of(const Json& j, const char* want, LoadContext& ctx);
const Json& array_at(const Json& j, std::size_t i);
std::size_t array_size(const Json& j);

template <class M>
struct FieldCodec<M, std::enable_if_t<std::is_same_v<M, int> || std::is_same_v<M, float> ||
                                      std::is_same_v<M, bool> || std::is_same_v<M, std::string> ||
                                      std::is_same_v<M, glm::vec3> ||
                                      std::is_same_v<M, glm::vec4> || std::is_same_v<M, Texture>>> {
  static constexpr const char* kind = "value";
  static constexpr bool reference = false;
  static void read(M& out, const Json& j, LoadContext& ctx) { read_field(out, j, ctx); }
  static void objects(const M&, std::vector<GameObject*>&) {}
  static bool is_set(const M&) { return true; }
};

// One of a few names, held as an enum (EnumNames<E> lists them); any other name
// fails the load and says which it may be.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr const char* kind = "name";
  static constexpr bool reference = false;
  static void read(E& out, const Json& j, LoadContext& ctx) {
    const std::string& name = string_of(j, "a string", ctx);
    std::string choices;
    for (const auto& [n, value] : EnumNames<E>::names) {
      if (name == n) {
        out = value;
        return;
      }
      choices += (choices.empty() ? "" : ", ") + std::string(n);
    }
    ctx.fail("\"" + name + "\" is not one of " + choices);
  }
  static void objects(E, std::vector<GameObject*>&) {}
  static bool is_set(E) { return true; }
};

// The scene-file name of an enum value.
template <class E>
const char* enum_name(E value) {
  for (const auto& [n, v] : EnumNames<E>::names)
    if (v == value) return n;
  return "?";
}

template <>
struct FieldCodec<GameObject*> {
  static constexpr const char* kind = "object";
  static constexpr bool reference = true;
  static void read(GameObject*& out, const Json& j, LoadContext& ctx) {
    out = &read_object_path(j, ctx);
  }
  static void objects(GameObject* v, std::vector<GameObject*>& out) { out.push_back(v); }
  static bool is_set(GameObject* v) { return v != nullptr; }
};

template <>
struct FieldCodec<Material*> {
  static constexpr const char* kind = "material";
  static constexpr bool reference = true;
  static void read(Material*& out, const Json& j, LoadContext& ctx);
  static void objects(Material*, std::vector<GameObject*>&) {}
  static bool is_set(Material* v) { return v != nullptr; }
};

// A reference to a component by the path of the object that carries it.
template <class C>
struct FieldCodec<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr const char* kind = "component";
  static constexpr bool reference = true;
  static void read(C*& out, const Json& j, LoadContext& ctx) {
    GameObject& o = read_object_path(j, ctx);
    out = o.get<C>();
    if (!out) fail_missing_component(o, typeid(C), ctx);
  }
  static void objects(C* v, std::vector<GameObject*>& out) {
    if (v) out.push_back(&v->game_object());
  }
  static bool is_set(C* v) { return v != nullptr; }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static constexpr const char* kind = "list";
  static constexpr bool reference = FieldCodec<E>::reference;
  static void read(std::vector<E>& out, const Json& j, LoadContext& ctx) {
    expect_array(j, ctx);
    out.clear();
    out.resize(array_size(j));
    for (std::size_t i = 0; i < out.size(); ++i) {
      E e{};
      FieldCodec<E>::read(e, array_at(j, i), ctx);
      out[i] = std::move(e);
    }
  }
  static void objects(const std::vector<E>& v, std::vector<GameObject*>& out) {
    for (auto& e : v) FieldCodec<E>::objects(e, out);
  }
  static bool is_set(const std::vector<E>& v) { return !v.empty(); }
};

// ---- type builder -----------------------------------------------------------

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M, class B>
  requires std::is_base_of_v<B, T> TypeBuilder& field(std::string name, M B::*member) {
    using Codec = FieldCodec<M>;
    FieldInfo f;
    f.name = std::move(name);
    f.kind = Codec::kind;
    f.required = Codec::reference;
    f.assign = [member](Component& c, const Json& j, LoadContext& ctx, int) {
      Codec::read(static_cast<T&>(c).*member, j, ctx);
    };
    f.objects = [member](const Component& c, int) {
      std::vector<GameObject*> out;
      Codec::objects(static_cast<const T&>(c).*member, out);
      return out;
    };
    f.is_set = [member](const Component& c, int) {
      return Codec::is_set(static_cast<const T&>(c).*member);
    };
    if constexpr (!Codec::reference) {
      f.prepare = [member](const Json& j, LoadContext& ctx) {
        M value{};
        Codec::read(value, j, ctx);
        return std::function<void(Component&)>([member, value = std::move(value)](Component& c) {
          static_cast<T&>(c).*member = value;
        });
      };
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // Numbered fields such as Lvl1 … Lvl40, kept in one vector indexed by number.
  template <class M, class B>
  requires std::is_base_of_v<B, T> TypeBuilder& family(std::string prefix, std::vector<int> indices,
                                                       std::vector<M> B::*member) {
    using Codec = FieldCodec<M>;
    FieldInfo f;
    f.name = std::move(prefix);
    f.indices = std::move(indices);
    f.kind = Codec::kind;
    f.required = Codec::reference;
    f.assign = [member](Component& c, const Json& j, LoadContext& ctx, int i) {
      auto& v = static_cast<T&>(c).*member;
      if (static_cast<int>(v.size()) <= i) v.resize(i + 1);
      Codec::read(v[i], j, ctx);
    };
    f.objects = [member](const Component& c, int i) {
      std::vector<GameObject*> out;
      auto& v = static_cast<const T&>(c).*member;
      if (i >= 0 && i < static_cast<int>(v.size())) Codec::objects(v[i], out);
      return out;
    };
    f.is_set = [member](const Component& c, int i) {
      auto& v = static_cast<const T&>(c).*member;
      return i >= 0 && i < static_cast<int>(v.size()) && Codec::is_set(v[i]);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A field the scene may leave out (object references are required otherwise).
  TypeBuilder& optional() {
    info_.fields.back().required = false;
    return *this;
  }

  // Operations and routines may be the type's own or a base class's.
  template <class B>
  requires std::is_base_of_v<B, T> TypeBuilder& op(std::string name, void (B::*fn)()) {
    info_.ops.push_back({std::move(name), [fn](Component& c) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }

  template <class B>
  requires std::is_base_of_v<B, T> TypeBuilder& routine(std::string name, Routine (B::*fn)()) {
    return routine(std::move(name), std::function<Routine(T&)>([fn](T& c) { return (c.*fn)(); }));
  }

  // A routine made by any callable, e.g. one shared step with its argument bound.
  TypeBuilder& routine(std::string name, std::function<Routine(T&)> make) {
    info_.routines.push_back(
        {std::move(name), [make](Component& c) { return make(static_cast<T&>(c)); }});
    return *this;
  }

  TypeBuilder& static_field(std::string name, int* p) { return add_static(std::move(name), p); }
  TypeBuilder& static_field(std::string name, bool* p) { return add_static(std::move(name), p); }
  TypeBuilder& static_field(std::string name, float* p) { return add_static(std::move(name), p); }

  // Runs after the scene is wired; call ctx.fail() to reject the file.
  TypeBuilder& check(std::function<void(T&, LoadContext&)> fn) {
    info_.checks.push_back([fn](Component& c, LoadContext& ctx) { fn(static_cast<T&>(c), ctx); });
    return *this;
  }

 private:
  template <class V>
  TypeBuilder& add_static(std::string name, V* p);
  TypeInfo& info_;
};

StaticInfo make_static(std::string name, int* p);
StaticInfo make_static(std::string name, bool* p);
StaticInfo make_static(std::string name, float* p);

template <class T>
template <class V>
TypeBuilder<T>& TypeBuilder<T>::add_static(std::string name, V* p) {
  info_.statics.push_back(make_static(std::move(name), p));
  return *this;
}

template <class T>
struct Registrar {
  explicit Registrar(const char* name) {
    TypeInfo& info = Registry::instance().add(name, typeid(T));
    info.create = [] { return std::unique_ptr<Component>(new T()); };
    TypeBuilder<T> b(info);
    T::describe(b);
  }
};

}  // namespace engine

#define KERB_COMPONENT(T) static const ::engine::Registrar<T> kerb_registrar_##T(#T);
