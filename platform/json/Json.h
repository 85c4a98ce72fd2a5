#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// A read-only view of one value inside a parsed JSON document. Cheap to copy:
// all views share the parsed tree, which lives as long as any view of it.
// Reading never throws; asking for something that is not there gives an
// invalid value, and every read of an invalid value gives "nothing".
class JsonValue {
 public:
  // The invalid/missing value.
  JsonValue();

  // False for a missing member, an index out of range or a failed parse.
  bool valid() const;
  bool IsNull() const;
  bool IsBool() const;
  bool IsNumber() const;
  bool IsInteger() const;  // a number written without fraction or exponent
  bool IsString() const;
  bool IsArray() const;
  bool IsObject() const;

  // Member of an object; invalid when this is not an object or has no such member.
  JsonValue operator[](const std::string& member) const;
  // Element of an array; invalid when this is not an array or the index is out of range.
  JsonValue operator[](size_t index) const;
  JsonValue operator[](int index) const;  // negative: invalid

  // Elements of an array or members of an object; 0 for anything else.
  size_t Count() const;
  bool Has(const std::string& member) const;
  // Member names of an object in the order of the file; empty for anything else.
  std::vector<std::string> Keys() const;
  // The i-th member of an object, in the order of the file, without copying
  // names: "" and invalid past the end or for anything but an object.
  const std::string& KeyAt(size_t i) const;
  JsonValue ValueAt(size_t i) const;

  // Text form: a string gives its characters, a number its shortest round-trip
  // decimal form (3 -> "3", 2.5 -> "2.5", 1e3 -> "1000", -0.0 -> "-0"),
  // booleans "true"/"false", null and invalid "", arrays and objects their
  // compact JSON.
  std::string Text() const;

  // Typed reads: nullopt when the value is missing or of another kind.
  // AsInt takes an integer in int32 range, a float in range (truncated toward
  // zero) or a string of decimal digits with optional sign (see ParseInt32).
  std::optional<int32_t> AsInt() const;
  // Any number, integer or float.
  std::optional<double> AsNumber() const;
  std::optional<bool> AsBool() const;
  std::optional<std::string> AsString() const;

  // JSON text of this value; indent < 0 gives the compact form. "" when invalid.
  std::string Dump(int indent = -1) const;

 private:
  friend struct JsonAccess;
  std::shared_ptr<const nlohmann::ordered_json> root_;
  const nlohmann::ordered_json* node_ = nullptr;
};

struct JsonParseResult {
  JsonValue value;    // valid() only when ok
  bool ok = false;
  std::string error;  // e.g. "line 3, column 7: syntax error ... unexpected '}'"
};

// Arrays and objects nested deeper than this are refused: no asset needs a
// tenth of it, and every reader of the tree may walk it recursively.
constexpr int kMaxJsonDepth = 256;

// Parses a whole JSON document. Never throws; a syntax error or empty text
// gives ok=false with a message that names the line and column, a document
// nested deeper than kMaxJsonDepth one that says so.
JsonParseResult ParseJson(const std::string& text);
// Reads and parses a whole file; a missing or unreadable file gives ok=false
// with an error naming the path.
JsonParseResult ParseJsonFile(const std::string& path);
// Parses every .json file under `dir` now and keeps the trees for the rest
// of the process: ParseJsonFile then answers those paths (as the same path,
// normalised) without reading them again. For a process that forks many runs
// off one start; files that do not parse are left to be read where used.
// Returns how many were kept.
size_t PreloadJsonFiles(const std::string& dir);

// The whole text must be an optional sign and decimal digits in int32 range;
// leading and trailing white space is allowed. nullopt otherwise.
std::optional<int32_t> ParseInt32(const std::string& text);
// A decimal number with '.' as point, optional sign and exponent, leading and
// trailing white space allowed; anything else (hex, inf, nan, junk) gives nullopt.
std::optional<float> ParseFloat(const std::string& text);

// Every asset file carries {"format": N}. True when the document is an object
// of that version; otherwise error says "unknown format version X" (X is the
// value found, or "(none)").
bool HasFormatVersion(const JsonValue& doc, int expected, std::string& error);

}  // namespace plat
