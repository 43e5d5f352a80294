// Reading records by field name: a missing key keeps the field as it is, a value of the wrong type
// throws nlohmann::json::exception (callers turn that into an error naming the record).
#pragma once

#include <nlohmann/json.hpp>

namespace ironrace::json_read {

template <class T>
void Field(const nlohmann::json& j, const char* key, T& field) {
  if (auto it = j.find(key); it != j.end() && !it->is_null()) it->get_to(field);
}

inline void RequireObject(const nlohmann::json& j, const char* what) {
  if (!j.is_object())
    throw nlohmann::json::type_error::create(302, std::string(what) + " must be a JSON object", &j);
}

}  // namespace ironrace::json_read
