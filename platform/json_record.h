// Decoding a JSON object text into a plain record by field name.
//
// A record lists its fields once, naming each after its JSON key:
//   struct Row {
//     std::string name;
//     int rank = 0;
//     static void Fields(JsonFields<Row>& f) {
//       f.Field("name", &Row::name);
//       f.Field("rank", &Row::rank);
//     }
//   };
//   Row row;
//   if (!DecodeJsonRecord(text, row)) return;  // empty text, bad JSON or not an object
//
// Field types: std::string, int, long long, float, double, bool, another record, std::vector of
// any of these (an array of objects for a list of records), and std::optional of any of these,
// which stays empty when the key is missing or its value does not fit (so a caller can keep what
// it had instead of taking the default).
//
// NOTE: Decoding is lenient below the top level: a missing key, a null, or a value of another
// JSON type (a number for a text field, "5" for a number, 2.5 or an out-of-range number for an
// int, a number beyond a float's range for a float; 4.0 does count as 4) leaves the field at its
// default; keys the record lacks are ignored; array elements of the wrong type are skipped.
// Only the text as a whole can make the decoding fail: empty, not JSON (trailing garbage and NUL
// bytes included), nested deeper than kMaxJsonDepth, larger than kMaxJsonTextBytes, or a top
// level that is not an object. Decoding is linear in the text's size.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace alefba {

// No answer of the game's backend comes near these; a text beyond them is refused unread.
inline constexpr size_t kMaxJsonTextBytes = 8u << 20;
inline constexpr size_t kMaxJsonDepth = 64;

template <typename R>
class JsonFields;

template <typename T>
concept JsonRecord = std::default_initializable<T> && requires(JsonFields<T>& fields) {
  {T::Fields(fields)};
};

namespace json_detail {
// The deepest nesting of arrays and objects in JSON text, counted outside strings, without
// parsing; it stops counting once past `limit`, so a check before a parse stays linear.
size_t NestingDepth(std::string_view text, size_t limit);

using Json = nlohmann::json;

// These keep nlohmann's full header out of every file that declares a record.
bool Read(const Json& value, std::string& out);
bool Read(const Json& value, int& out);
bool Read(const Json& value, long long& out);
bool Read(const Json& value, float& out);
bool Read(const Json& value, double& out);
bool Read(const Json& value, bool& out);
bool IsObject(const Json& value);
// Null when the object has no such key.
const Json* Member(const Json& object, std::string_view key);
// Calls `each` for every element; false when `value` is not an array.
bool ForEachElement(const Json& value, const std::function<void(const Json&)>& each);
// Parses `text` and hands the top-level object to `use`; false on empty text, bad JSON or a top
// level that is not an object.
bool WithTopObject(std::string_view text, std::string* error,
                   const std::function<void(const Json&)>& use);
// Texts parsed so far, in the process and on the calling thread (tests of where and how often
// an answer is parsed).
size_t ParseCount();
size_t ParseCountOnThisThread();

template <typename T>
bool Read(const Json& value, T& out);
template <typename T>
bool Read(const Json& value, std::vector<T>& out);
template <typename T>
bool Read(const Json& value, std::optional<T>& out);

template <typename T>
bool Read(const Json& value, std::optional<T>& out) {
  T decoded{};
  if (!Read(value, decoded)) return false;
  out = std::move(decoded);
  return true;
}

template <typename T>
bool Read(const Json& value, std::vector<T>& out) {
  std::vector<T> items;
  const bool isArray = ForEachElement(value, [&](const Json& element) {
    T item{};
    if (Read(element, item)) items.push_back(std::move(item));
  });
  if (isArray) out = std::move(items);
  return isArray;
}

}  // namespace json_detail

template <typename R>
class JsonFields {
 public:
  template <typename T>
  void Field(std::string key, T R::*member) {
    fields_.push_back({std::move(key), [member](const json_detail::Json& value, R& record) {
                         T decoded{};
                         if (json_detail::Read(value, decoded)) record.*member = std::move(decoded);
                       }});
  }

  void DecodeInto(const json_detail::Json& object, R& record) const {
    for (const auto& field : fields_) {
      if (const json_detail::Json* value = json_detail::Member(object, field.key)) {
        field.decode(*value, record);
      }
    }
  }

  // The field list of R, built once.
  static const JsonFields& Of() {
    static const JsonFields fields = [] {
      JsonFields built;
      R::Fields(built);
      return built;
    }();
    return fields;
  }

 private:
  struct Entry {
    std::string key;
    std::function<void(const json_detail::Json&, R&)> decode;
  };
  std::vector<Entry> fields_;
};

namespace json_detail {

template <typename T>
bool Read(const Json& value, T& out) {
  static_assert(JsonRecord<T>,
                "a JSON record field must be std::string, int, long long, float, double, bool, "
                "a record with a static Fields(JsonFields<T>&), or a std::vector or "
                "std::optional of these");
  if (!IsObject(value)) return false;
  // Into a fresh record so the defaults of the type hold for keys the object lacks.
  T decoded{};
  JsonFields<T>::Of().DecodeInto(value, decoded);
  out = std::move(decoded);
  return true;
}

}  // namespace json_detail

// Decodes `text` into `out`. On failure `out` is left as it was and `error` (when given) says why.
template <JsonRecord R>
bool DecodeJsonRecord(std::string_view text, R& out, std::string* error = nullptr) {
  R decoded{};
  const bool ok = json_detail::WithTopObject(text, error, [&](const json_detail::Json& object) {
    JsonFields<R>::Of().DecodeInto(object, decoded);
  });
  if (ok) out = std::move(decoded);
  return ok;
}

}  // namespace alefba
