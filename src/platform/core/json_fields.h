// Records in JSON through one table of fields per record. Each entry names the key once, the member it
// fills and, for tuning and title data, the values it may hold; writing and reading both walk the same
// table, so the two directions cannot disagree on a key, and a bad value is refused with the path of the
// field and what it must hold.
//
//   constexpr auto kTankFields = std::tuple{
//       Field{"MoveSpeed", &TankOptions::MoveSpeed}.In(1, 100),  // units per second
//       Field{"name", &RouteContent::name}.Required(),
//   };
//   Write(j, tank, kTankFields);  // an object with every field; an empty optional is left out
//   Read(j, tank, kTankFields);   // see Read
//
// The member's own type decides its JSON form (numbers, true/false, text, lists, text-keyed maps,
// optionals, [x, y, z] vectors, [r, g, b(, a)] colours, and records with their own to_json/from_json);
// a codec (AsNumber, ByName, or one of the record's own) gives it another.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/math.h"

namespace engine::json_fields {

using nlohmann::json;

// A refused value. `path` leads from the record that was read to the field ("aiTank.MoveSpeed",
// "routes[2].points[1]"; empty for the record itself), `problem` says what the field must hold. It is a
// json::exception, so callers that catch the library's own errors catch this one too.
class FieldError : public json::exception {
 public:
  FieldError(std::string path, std::string problem)
      : json::exception(kId, Compose(path, problem).c_str()), path_(std::move(path)), problem_(std::move(problem)) {}

  const std::string& path() const { return path_; }
  const std::string& problem() const { return problem_; }

  // The same error seen from one level out; `outer` is a key or an index "[i]".
  FieldError Within(const std::string& outer) const {
    if (path_.empty()) return {outer, problem_};
    return {outer + (path_.front() == '[' ? "" : ".") + path_, problem_};
  }

 private:
  static constexpr int kId = 600;  // beside the library's own ids (1xx to 5xx)
  static std::string Compose(const std::string& path, const std::string& problem) {
    return (path.empty() ? std::string("the top level") : path) + " " + problem;
  }
  std::string path_, problem_;
};

// What a field may hold. The limits apply to a number, to every entry of a list of numbers and to every
// coordinate of a vector or colour; `minItems` to the length of a list.
struct Check {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  std::size_t minItems = 0;
  bool required = false;  // a missing key is refused instead of keeping the member's value

  constexpr bool HasLimits() const {
    return min != -std::numeric_limits<double>::infinity() || max != std::numeric_limits<double>::infinity();
  }
};

namespace detail {

inline std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// " (found <the value as written>)", cut short for long values.
inline std::string Found(const json& j) {
  std::string text = j.dump();
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return " (found " + text + ")";
}

// "a number from 1 to 100", "a whole number of at least 0", "a finite number".
inline std::string NumberText(bool whole, double min, double max) {
  const bool low = std::isfinite(min), high = std::isfinite(max);
  std::string text = whole ? "a whole number" : (low || high ? "a number" : "a finite number");
  if (low && high) return text + " from " + Number(min) + " to " + Number(max);
  if (low) return text + " of at least " + Number(min);
  if (high) return text + " of at most " + Number(max);
  return text;
}

// A list whose entries `readOne(entry json, entry)` reads; an entry's error carries its index.
template <class T, class ReadOne>
void ReadList(const json& j, std::vector<T>& out, const Check& c, ReadOne readOne) {
  if (!j.is_array()) throw FieldError("", "must be a list" + Found(j));
  if (j.size() < c.minItems)
    throw FieldError("", "must hold at least " + std::to_string(c.minItems) + (c.minItems == 1 ? " entry" : " entries") +
                             " (found " + std::to_string(j.size()) + ")");
  std::vector<T> items(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    try {
      readOne(j[i], items[i]);
    } catch (const FieldError& e) {
      throw e.Within("[" + std::to_string(i) + "]");
    }
  }
  out = std::move(items);
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// One number of type T within the check's limits and T's own range; throws FieldError otherwise.
template <class T>
T ReadNumber(const json& j, const Check& c) {
  constexpr bool whole = std::is_integral_v<T>;
  static_assert(!whole || sizeof(T) <= 4, "whole numbers are checked as doubles, exact up to 32 bits");
  const double min = std::max(c.min, static_cast<double>(std::numeric_limits<T>::lowest()));
  const double max = std::min(c.max, static_cast<double>(std::numeric_limits<T>::max()));
  const auto refuse = [&] {
    // Limits that are only T's own range are not worth naming for a real number.
    return FieldError("", "must be " + NumberText(whole, whole || c.HasLimits() ? min : c.min,
                                                  whole || c.HasLimits() ? max : c.max) + Found(j));
  };
  if (!j.is_number()) throw refuse();
  const double v = j.get<double>();
  if (!std::isfinite(v) || v < min || v > max || (whole && v != std::floor(v))) throw refuse();
  return static_cast<T>(v);
}

}  // namespace detail

// The JSON form of a member type: Read(j, out, check) throws FieldError (path relative to `out`),
// Write(value) gives the JSON. The primary template is a record with its own to_json/from_json.
template <class T, class = void>
struct Value {
  static void Read(const json& j, T& out, const Check&) { j.get_to(out); }
  static json Write(const T& v) { return json(v); }
};

template <>
struct Value<bool> {
  static void Read(const json& j, bool& out, const Check&) {
    if (!j.is_boolean()) throw FieldError("", "must be true or false" + detail::Found(j));
    out = j.get<bool>();
  }
  static json Write(bool v) { return v; }
};

template <class T>
struct Value<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const json& j, T& out, const Check& c) { out = detail::ReadNumber<T>(j, c); }
  static json Write(T v) { return v; }
};

template <>
struct Value<std::string> {
  static void Read(const json& j, std::string& out, const Check&) {
    if (!j.is_string()) throw FieldError("", "must be text" + detail::Found(j));
    out = j.get<std::string>();
  }
  static json Write(const std::string& v) { return v; }
};

template <class T>
struct Value<std::vector<T>> {
  static void Read(const json& j, std::vector<T>& out, const Check& c) {
    detail::ReadList(j, out, c, [&](const json& entry, T& item) { Value<T>::Read(entry, item, c); });
  }
  static json Write(const std::vector<T>& v) {
    json j = json::array();
    for (const T& item : v) j.push_back(Value<T>::Write(item));
    return j;
  }
};

template <class T>
struct Value<std::map<std::string, T>> {
  static void Read(const json& j, std::map<std::string, T>& out, const Check& c) {
    if (!j.is_object()) throw FieldError("", "must be a JSON object" + detail::Found(j));
    std::map<std::string, T> items;
    for (const auto& [key, item] : j.items()) {
      try {
        Value<T>::Read(item, items[key], c);
      } catch (const FieldError& e) {
        throw e.Within(key);
      }
    }
    out = std::move(items);
  }
  static json Write(const std::map<std::string, T>& v) {
    json j = json::object();
    for (const auto& [key, item] : v) j[key] = Value<T>::Write(item);
    return j;
  }
};

template <class T>
struct Value<std::optional<T>> {
  static void Read(const json& j, std::optional<T>& out, const Check& c) {
    T v = out.value_or(T{});
    Value<T>::Read(j, v, c);
    out = std::move(v);
  }
  static json Write(const std::optional<T>& v) { return v ? Value<T>::Write(*v) : json(); }
};

// [x, y, z]; each coordinate within the check's limits.
template <>
struct Value<Vec3> {
  static void Read(const json& j, Vec3& out, const Check& c) {
    const auto refuse = [&] {
      return FieldError("", "must be [x, y, z], each " + detail::NumberText(false, c.min, c.max) + detail::Found(j));
    };
    if (!j.is_array() || j.size() != 3) throw refuse();
    Vec3 v;
    for (int i = 0; i < 3; ++i) {
      try {
        v[i] = detail::ReadNumber<float>(j[static_cast<std::size_t>(i)], c);
      } catch (const FieldError&) {
        throw refuse();
      }
    }
    out = v;
  }
  static json Write(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
};

// [r, g, b] or [r, g, b, a] (alpha 1 when left out); each within the check's limits.
template <>
struct Value<Color> {
  static void Read(const json& j, Color& out, const Check& c) {
    const auto refuse = [&] {
      return FieldError("", "must be [r, g, b] or [r, g, b, a], each " + detail::NumberText(false, c.min, c.max) +
                                detail::Found(j));
    };
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) throw refuse();
    Color v(0, 0, 0, 1);
    float Color::*const channels[] = {&Color::r, &Color::g, &Color::b, &Color::a};
    for (std::size_t i = 0; i < j.size(); ++i) {
      try {
        v.*channels[i] = detail::ReadNumber<float>(j[i], c);
      } catch (const FieldError&) {
        throw refuse();
      }
    }
    out = v;
  }
  static json Write(const Color& v) { return json::array({v.r, v.g, v.b, v.a}); }
};

// The member's own type decides (Value<T>).
struct Plain {
  template <class T>
  void Read(const json& j, T& out, const Check& c) const { Value<T>::Read(j, out, c); }
  template <class T>
  json Write(const T& v) const { return Value<T>::Write(v); }
};

// An enumeration written as its number; give the allowed numbers with In().
struct AsNumber {
  template <class E>
  void Read(const json& j, E& out, const Check& c) const {
    out = static_cast<E>(detail::ReadNumber<std::underlying_type_t<E>>(j, c));
  }
  template <class E>
  json Write(const E& v) const { return static_cast<std::underlying_type_t<E>>(v); }
};

// An enumeration written as its name; its values are 0 to count - 1.
template <class E>
struct ByName {
  std::optional<E> (*parse)(std::string_view);
  std::string_view (*name)(E);
  int count;

  void Read(const json& j, E& out, const Check&) const {
    std::optional<E> v;
    if (j.is_string()) v = parse(j.get_ref<const std::string&>());
    if (!v) {
      std::string names;
      for (int i = 0; i < count; ++i) names += (i ? ", " : "") + std::string(name(static_cast<E>(i)));
      throw FieldError("", "must be one of " + names + detail::Found(j));
    }
    out = *v;
  }
  json Write(const E& v) const { return std::string(name(v)); }
};

// One entry of a record's table.
template <class Record, class Member, class Codec = Plain>
struct Field {
  const char* key;
  Member Record::*member;
  Codec codec{};
  Check check{};

  // The allowed numbers, both ends included.
  constexpr Field In(double min, double max) const {
    Field f = *this;
    f.check.min = min;
    f.check.max = max;
    return f;
  }
  constexpr Field AtLeast(double min) const {
    Field f = *this;
    f.check.min = min;
    return f;
  }
  constexpr Field MinItems(std::size_t n) const {
    Field f = *this;
    f.check.minItems = n;
    return f;
  }
  constexpr Field Required() const {
    Field f = *this;
    f.check.required = true;
    return f;
  }
};
template <class R, class M>
Field(const char*, M R::*) -> Field<R, M, Plain>;
template <class R, class M, class C>
Field(const char*, M R::*, C) -> Field<R, M, C>;

namespace detail {

template <class R, class M, class C>
void ReadField(const json& j, R& record, const Field<R, M, C>& f) {
  M& member = record.*f.member;
  try {
    const auto it = j.find(f.key);
    if (it != j.end() && !it->is_null()) {
      f.codec.Read(*it, member, f.check);
      return;
    }
    if (f.check.required) throw FieldError("", "is missing");
    // A kept value must be allowed too: a record whose default is no valid value needs its key.
    if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
      const double v = static_cast<double>(member);
      if (v < f.check.min || v > f.check.max)
        throw FieldError("", "is missing (must be " + NumberText(std::is_integral_v<M>, f.check.min, f.check.max) + ")");
    }
  } catch (const FieldError& e) {
    throw e.Within(f.key);
  } catch (const json::exception& e) {
    throw FieldError(f.key, std::string("cannot be read: ") + e.what());
  }
}

template <class R, class M, class C>
void WriteField(json& j, const R& record, const Field<R, M, C>& f) {
  const M& member = record.*f.member;
  if constexpr (IsOptional<M>::value) {
    if (!member) return;
  }
  j[f.key] = f.codec.Write(member);
}

}  // namespace detail

// Fills `record` from the object `j`, field by field: a missing (or null) key keeps the member's value
// unless the field is required or that value lies outside its limits. Throws FieldError on the first
// field refused, and `record` is then left as it was.
template <class R, class... F>
void Read(const json& j, R& record, const std::tuple<F...>& fields) {
  if (!j.is_object()) throw FieldError("", "must be a JSON object" + detail::Found(j));
  R next = record;
  std::apply([&](const auto&... f) { (detail::ReadField(j, next, f), ...); }, fields);
  record = std::move(next);
}

// `j` becomes an object with every field of `record`.
template <class R, class... F>
void Write(json& j, const R& record, const std::tuple<F...>& fields) {
  json out = json::object();
  std::apply([&](const auto&... f) { (detail::WriteField(out, record, f), ...); }, fields);
  j = std::move(out);
}

// Reads the object under `key` of `j` into `record` when the key is there; errors carry the key.
template <class R, class... F>
void ReadSection(const json& j, const char* key, R& record, const std::tuple<F...>& fields) {
  const auto it = j.find(key);
  if (it == j.end()) return;
  try {
    Read(*it, record, fields);
  } catch (const FieldError& e) {
    throw e.Within(key);
  }
}

// A list of records that have no to_json/from_json of their own, each read and written through `fields`
// (every entry starts from a default record).
template <class Fields>
struct ListOf {
  Fields fields;

  template <class R>
  void Read(const json& j, std::vector<R>& out, const Check& c) const {
    detail::ReadList(j, out, c, [&](const json& entry, R& item) { json_fields::Read(entry, item, fields); });
  }
  template <class R>
  json Write(const std::vector<R>& items) const {
    json j = json::array();
    for (const R& item : items) json_fields::Write(j.emplace_back(), item, fields);
    return j;
  }
};
template <class Fields>
ListOf(Fields) -> ListOf<Fields>;

}  // namespace engine::json_fields
