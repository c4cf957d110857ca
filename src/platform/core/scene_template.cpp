/*
 * Replaces repeat elements by numbered copies and fills in the braces of strings and keys. An
 * Expander walks the document; for a repeat element it parses the span, checks the limits, makes
 * each copy with substituted and then walks the copy too, which is how nested repeats unfold from
 * the outside in. Each string goes through substitute_string, which hands the text between braces
 * to Expr. Faults of an expression travel up as TemplateFault without a place, and the Expander
 * adds the file and the path it keeps in its Location.
 */
#include "platform/core/scene_template.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>
#include <vector>

#include "platform/core/scene_limits.h"

namespace engine {

namespace {

// ASCII only, as the expressions are: no locale lookup per character.
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_ident(char c) {
  return is_ident_start(c) || is_digit(c);
}

// A tiny arithmetic evaluator for "{N*12+3}": numbers, one variable, + - * / % ( ).
// An expression naming another variable belongs to another template and is left
// alone; one naming ours that does not parse is a fault of the file.
class Expr {
 public:
  enum class Result { value, other_variable, malformed };

  Expr(std::string_view s, std::string_view var, double value) : s_(s), var_(var), value_(value) {}

  // Meant for one call per object, as the position and the faults are not reset. sum stops at the
  // first character it cannot use, so text left over is a fault: "N 2" stops at the 2.
  Result eval(double& out) {
    if (!sum(out, 0)) return other_ ? Result::other_variable : Result::malformed;
    skip();
    if (pos_ != s_.size()) {
      fault_ = "unexpected '" + std::string(1, s_[pos_]) + "'";
      return Result::malformed;
    }
    if (!std::isfinite(out)) {
      fault_ = "the result is not a finite number";
      return Result::malformed;
    }
    return Result::value;
  }
  const std::string& fault() const { return fault_; }

 private:
  // Returns false so that a parsing step can note the reason and give up in one statement; the
  // first reason noted stands.
  bool bad(std::string why) {
    if (fault_.empty()) fault_ = std::move(why);
    return false;
  }
  void skip() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  // Works from left to right: "10-4-3" goes 10, 6, 3. Each operand is a whole product, so "2+3*4"
  // adds 12 to 2.
  bool sum(double& v, int depth) {
    if (!product(v, depth)) return false;
    for (;;) {
      skip();
      if (pos_ >= s_.size() || (s_[pos_] != '+' && s_[pos_] != '-')) return true;
      const char op = s_[pos_++];
      double r;
      if (!product(r, depth)) return false;
      v = op == '+' ? v + r : v - r;
    }
  }
  // All arithmetic is in doubles: 7/2 is 3.5, and the remainder takes the sign of its left side,
  // so -7%3 is -1. A zero on the right is refused for both / and %.
  bool product(double& v, int depth) {
    if (!atom(v, depth)) return false;
    for (;;) {
      skip();
      if (pos_ >= s_.size() || (s_[pos_] != '*' && s_[pos_] != '/' && s_[pos_] != '%')) return true;
      const char op = s_[pos_++];
      double r;
      if (!atom(r, depth)) return false;
      if (op == '*')
        v *= r;
      else if (r == 0)
        return bad("division by zero");
      else if (op == '/')
        v /= r;
      else
        v = std::fmod(v, r);
    }
  }
  // depth grows with each parenthesis and each unary minus, the two ways this calls itself again,
  // so a long run of either ends in a fault instead of a deep stack.
  bool atom(double& v, int depth) {
    if (depth >= kMaxExpressionDepth)
      return bad("nested deeper than " + std::to_string(kMaxExpressionDepth) + " levels");
    skip();
    if (pos_ >= s_.size()) return bad("an operand is missing");
    const char c = s_[pos_];
    if (c == '(') {
      ++pos_;
      if (!sum(v, depth + 1)) return false;
      skip();
      if (pos_ >= s_.size() || s_[pos_] != ')') return bad("a ')' is missing");
      ++pos_;
      return true;
    }
    if (c == '-') {
      ++pos_;
      if (!atom(v, depth + 1)) return false;
      v = -v;
      return true;
    }
    if (is_digit(c) || c == '.') {
      const std::size_t start = pos_;
      while (pos_ < s_.size() && (is_digit(s_[pos_]) || s_[pos_] == '.')) ++pos_;
      const char* first = s_.data() + start;
      const char* last = s_.data() + pos_;
      // The run of digits and dots must be used up entirely: "1.2.3" is refused as one bad number.
      // There are no exponents; "1e3" reads as 1 followed by an unexpected 'e'.
      const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::fixed);
      if (ec != std::errc() || end != last || !std::isfinite(v))
        return bad("\"" + std::string(first, last) + "\" is not a number");
      return true;
    }
    if (is_ident_start(c)) {
      const std::size_t start = pos_;
      while (pos_ < s_.size() && is_ident(s_[pos_])) ++pos_;
      // Whole words are compared, so N1 is not N. A foreign name ends the parse at once, and the
      // caller keeps the braces untouched even if our variable came before it.
      if (s_.substr(start, pos_ - start) != var_) {
        other_ = true;
        return false;
      }
      v = value_;
      return true;
    }
    return bad("unexpected '" + std::string(1, c) + "'");
  }

  std::string_view s_, var_;
  double value_;
  std::size_t pos_ = 0;
  bool other_ = false;
  std::string fault_;
};

// Whether `var` appears as a whole word in `s`.
bool names_variable(std::string_view s, std::string_view var) {
  // Tells a broken use of our variable from braces that are plain text: "{2N}" names N and is
  // reported, "{1 2}" names nothing and stays as written. Digits before a word are skipped, which
  // is how the N in "2N" is found.
  for (std::size_t i = 0; i < s.size();) {
    if (!is_ident_start(s[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < s.size() && is_ident(s[i])) ++i;
    if (s.substr(start, i - start) == var) return true;
  }
  return false;
}

// Whole numbers print without a fraction; only those a double holds exactly.
constexpr double kExactInteger = 9007199254740992.0;  // 2^53

// 3.0 gives "3", 0.5 gives "0.5" and a third gives "0.333333333". The size check also keeps the
// cast within the range of long long.
std::string format_number(double v) {
  if (v == std::floor(v) && std::abs(v) < kExactInteger)
    return std::to_string(static_cast<long long>(v));
  std::ostringstream s;
  s.precision(9);
  s << v;
  return s.str();
}

// The string with its expressions filled in; `changed` false when nothing was.
Json substitute_string(const std::string& s, std::string_view var, double value, bool& changed) {
  changed = false;
  std::string out;
  std::size_t i = 0;
  bool whole = false;
  double whole_value = 0;
  while (i < s.size()) {
    // A pair runs from a '{' to the next '}', without nesting. With N = 3, "row {N} of {M}"
    // becomes "row 3 of {M}", and the second pair waits for the template that owns M.
    const std::size_t open = s.find('{', i);
    if (open == std::string::npos) break;
    const std::size_t close = s.find('}', open);
    if (close == std::string::npos) break;
    const std::string_view inner = std::string_view(s).substr(open + 1, close - open - 1);
    double v;
    Expr e(inner, var, value);
    out.append(s, i, open - i);
    switch (e.eval(v)) {
      case Expr::Result::value:
        changed = true;
        // Only a pair that spans the entire string keeps its type: with N = 3, "{N*2}" becomes the
        // number 6 but "x{N*2}" the string "x6".
        if (open == 0 && close == s.size() - 1) {
          whole = true;
          whole_value = v;
        }
        out += format_number(v);
        break;
      case Expr::Result::malformed:
        if (names_variable(inner, var))
          throw TemplateFault("expression \"" + shortened("{" + std::string(inner) + "}", 60) +
                              "\": " + e.fault());
        [[fallthrough]];
      case Expr::Result::other_variable:
        out.append(s, open, close - open + 1);
        break;
    }
    i = close + 1;
  }
  if (whole) {
    // Whole results are stored as JSON integers, others as floating point: "{N/2}" gives 2 for N =
    // 4 and 1.5 for N = 3.
    if (whole_value == std::floor(whole_value) && std::abs(whole_value) < kExactInteger)
      return Json(static_cast<long long>(whole_value));
    return Json(whole_value);
  }
  if (!changed) return Json();
  // The rest after the last pair, including a '{' that is never closed.
  out.append(s, std::min(i, s.size()));
  return Json(std::move(out));
}

// Where the walk is in the document, built into text only when a fault is reported.
class Location {
 public:
  // Holds the address of the key, not a copy, so the key must stay in place until its pop.
  void push(const std::string& key) { steps_.emplace_back(&key); }
  void push(std::size_t index) { steps_.emplace_back(index); }
  void pop() { steps_.pop_back(); }
  std::string text() const {
    // The steps "objects", 2, "name" read as objects[2].name.
    std::string out;
    for (const auto& s : steps_) {
      if (const auto* key = std::get_if<const std::string*>(&s))
        out += (out.empty() ? "" : ".") + **key;
      else
        out += "[" + std::to_string(std::get<std::size_t>(s)) + "]";
    }
    return out.empty() ? "(top)" : shortened(std::move(out));
  }

 private:
  std::vector<std::variant<const std::string*, std::size_t>> steps_;
};

std::size_t count_values(const Json& j) {
  // Counts the value itself and everything below: {"a": [1, 2]} is 4. The result is at least 1, so
  // repeat can divide by it.
  std::size_t n = 1;
  if (j.is_structured())
    for (const auto& e : j) n += count_values(e);
  return n;
}

// "1..40" or "2..40,42..50"; false when malformed. Adds at most `room` numbers
// and sets `too_many` when the span holds more.
bool parse_span(std::string_view s, std::vector<int>& out, std::size_t room, bool& too_many) {
  auto read_int = [](std::string_view t, std::int64_t& v) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    int parsed = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), parsed);
    v = parsed;
    return !t.empty() && ec == std::errc() && end == t.data() + t.size();
  };
  too_many = false;
  while (!s.empty()) {
    const auto comma = s.find(',');
    const std::string_view part = s.substr(0, comma);
    s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
    if (comma != std::string_view::npos && s.empty()) return false;  // "1..3,"
    std::int64_t a = 0, b = 0;
    const auto dots = part.find("..");
    if (dots == std::string_view::npos) {
      if (!read_int(part, a)) return false;
      b = a;
    } else if (!read_int(part.substr(0, dots), a) || !read_int(part.substr(dots + 2), b) || b < a) {
      return false;
    }
    // The ends are 64-bit because the full range of int holds more numbers than an int can count.
    // out never grows past room, so the subtraction cannot wrap. "2..40,42..50" adds 39 and then 9
    // numbers.
    if (static_cast<std::uint64_t>(b - a + 1) > room - out.size()) {
      too_many = true;
      return true;
    }
    for (std::int64_t i = a; i <= b; ++i) out.push_back(static_cast<int>(i));
  }
  return !out.empty();
}

// Serves one document: the counts of copies and values run on through all its repeats, nested ones
// included, so the limits hold for the scene and not for each element.
class Expander {
 public:
  explicit Expander(const std::string& file) : file_(file) {}

  void expand(Json& j, int depth) {
    if (depth > kMaxJsonDepth)
      fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    if (j.is_object()) {
      for (auto& [k, v] : j.items()) {
        at_.push(k);
        expand(v, depth + 1);
        at_.pop();
      }
    } else if (j.is_array()) {
      expand_list(j, depth);
    }
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw SceneError(file_ + ": " + at_.text() + ": " + what);
  }

  static bool is_repeat(const Json& e) { return e.is_object() && e.contains("repeat"); }

  void expand_list(Json& list, int depth) {
    bool any = false;
    // A list without repeat elements is walked where it stands; only one that has them is rebuilt.
    // Being an element of a list is what makes an object with "repeat" a template.
    for (const auto& e : list) any = any || is_repeat(e);
    if (!any) {
      for (std::size_t i = 0; i < list.size(); ++i) {
        at_.push(i);
        expand(list[i], depth + 1);
        at_.pop();
      }
      return;
    }
    Json out = Json::array();
    for (std::size_t i = 0; i < list.size(); ++i) {
      at_.push(i);
      Json& e = list[i];
      if (is_repeat(e)) {
        // Copies are appended where the element stood, so the order of the list is kept. at_ holds
        // the index in the list before expansion, not that of a copy.
        repeat(e, out, depth);
      } else {
        expand(e, depth + 1);
        out.push_back(std::move(e));
      }
      at_.pop();
    }
    list = std::move(out);
  }

  void repeat(Json& e, Json& out, int depth) {
    const Json& span_json = e["repeat"];
    const std::string span = shortened(span_json.dump(), 60);  // e is moved from below
    const std::size_t room = kMaxRepeatObjects - copies_;
    std::vector<int> values;
    bool too_many = false;
    if (!span_json.is_string() ||
        !parse_span(span_json.get_ref<const std::string&>(), values, room, too_many))
      fail("repeat " + span + " is not a span like \"1..40\" or \"2..40,42..50\"");
    if (too_many)
      fail("repeat " + span + " makes more than " + std::to_string(kMaxRepeatObjects) +
           " copies in the scene");
    std::string var = "N";
    if (auto as = e.find("as"); as != e.end()) {
      if (!as->is_string() || as->get_ref<const std::string&>().empty())
        fail("\"as\" names the variable, like \"N\"");
      var = as->get<std::string>();
    }
    Json tmpl;
    // With "item" the template is that value and may be of any type; without it, the element
    // itself serves once its control keys are removed.
    if (auto item = e.find("item"); item != e.end()) {
      tmpl = std::move(*item);
    } else {
      tmpl = std::move(e);
      tmpl.erase("repeat");
      tmpl.erase("as");
    }
    const std::size_t size = count_values(tmpl);
    // Dividing avoids a product that could overflow. For a template of 50 values in a fresh scene,
    // 4000000 / 50 allows 80000 copies by this limit. It is checked before any copy is made.
    if (values.size() > (kMaxExpandedValues - values_) / size)
      fail("repeat " + span + " grows the scene beyond " + std::to_string(kMaxExpandedValues) +
           " values");
    copies_ += values.size();
    values_ += values.size() * size;
    for (int value : values) {
      Json copy;
      try {
        copy = substituted(tmpl, var, value);  // copied and filled in one walk
      } catch (const TemplateFault& f) {
        fail(f.what());
      }
      // Walked after filling in, so an inner span "1..{N}" is already "1..3" in the third copy. A
      // nested repeat needs a variable name of its own, for the outer pass has filled every {N}
      // inside it.
      expand(copy, depth + 1);
      out.push_back(std::move(copy));
    }
  }

  const std::string& file_;
  Location at_;
  std::size_t copies_ = 0;
  std::size_t values_ = 0;
};

}  // namespace

// Changes values as it goes, so a TemplateFault thrown midway leaves j partly filled in.
void substitute_in_place(Json& j, std::string_view var, double value) {
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s.find('{') == std::string::npos) return;
    bool changed = false;
    Json filled = substitute_string(s, var, value, changed);
    if (changed) j = std::move(filled);
  } else if (j.is_array()) {
    for (auto& e : j) substitute_in_place(e, var, value);
  } else if (j.is_object()) {
    bool keys = false;
    for (auto& [k, v] : j.items()) {
      keys = keys || k.find('{') != std::string::npos;
      substitute_in_place(v, var, value);
    }
    // Keys of an object cannot be changed in place, so it is rebuilt, but only when one of them
    // holds a brace.
    if (!keys) return;
    Json out = Json::object();
    for (auto& [k, v] : j.items()) {
      bool changed = false;
      Json key =
          k.find('{') == std::string::npos ? Json() : substitute_string(k, var, value, changed);
      // A key that is one whole expression comes back as a number and is turned into text again:
      // "{N}" with N = 3 gives the key "3".
      const std::string name = !changed ? k : key.is_string() ? key.get<std::string>() : key.dump();
      out[name] = std::move(v);
    }
    j = std::move(out);
  }
}

Json substituted(const Json& j, std::string_view var, double value) {
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s.find('{') == std::string::npos) return j;
    bool changed = false;
    Json filled = substitute_string(s, var, value, changed);
    return changed ? filled : j;
  }
  if (j.is_array()) {
    // Fills the containers underneath directly, leaving j as it was, so one template can serve
    // every number of a span.
    Json out(Json::value_t::array);
    auto& list = out.get_ref<Json::array_t&>();
    list.reserve(j.size());
    for (const auto& e : j) list.push_back(substituted(e, var, value));
    return out;
  }
  if (j.is_object()) {
    Json out(Json::value_t::object);
    auto& map = out.get_ref<Json::object_t&>();
    for (const auto& [k, v] : j.items()) {
      bool changed = false;
      Json key =
          k.find('{') == std::string::npos ? Json() : substitute_string(k, var, value, changed);
      Json filled = substituted(v, var, value);
      // A later key filled in to the same name wins, as in substitute_in_place.
      map[!changed ? k : key.is_string() ? key.get<std::string>() : key.dump()] = std::move(filled);
    }
    return out;
  }
  return j;
}

void expand_templates(Json& doc, const std::string& file) {
  Expander(file).expand(doc, 0);
}

}  // namespace engine
