#include "platform/json/Json.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/json/JsonParsers.h"

namespace plat {

using Node = nlohmann::ordered_json;

struct JsonAccess {
  static JsonValue Make(std::shared_ptr<const Node> root, const Node* node) {
    JsonValue v;
    v.root_ = std::move(root);
    v.node_ = node;
    return v;
  }
  static JsonValue Child(const JsonValue& parent, const Node* node) { return Make(parent.root_, node); }
  static const Node* Get(const JsonValue& v) { return v.node_; }
};

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string NumberText(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// nlohmann's messages start with "[json.exception.parse_error.101] parse error at ";
// the position and reason are what a reader of the log needs.
std::string ShortParseError(const std::string& what) {
  const std::string marker = "parse error at ";
  size_t at = what.find(marker);
  return at == std::string::npos ? what : what.substr(at + marker.size());
}

// nlohmann's parser as a judge: it builds nothing, stops at the first
// container opened past the limit, and keeps the wording of the first error.
class DepthLimitedCheck : public nlohmann::json_sax<Node> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Leave(); }
  bool start_array(std::size_t) override { return Enter(); }
  bool end_array() override { return Leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& ex) override {
    error_ = ShortParseError(ex.what());
    return false;
  }

  bool tooDeep() const { return tooDeep_; }
  const std::string& error() const { return error_; }

 private:
  bool Enter() {
    if (++depth_ > kMaxJsonDepth) tooDeep_ = true;
    return !tooDeep_;
  }
  bool Leave() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  bool tooDeep_ = false;
  std::string error_;
};

// An integer written "-0" somewhere: simdjson's tree keeps no sign for an
// integer zero and nlohmann's does. Only looked for once a zero turns up.
bool HasNegativeIntegerZero(std::string_view text) {
  for (size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 1)) {
    const char next = at + 2 < text.size() ? text[at + 2] : ' ';
    if (!(next >= '0' && next <= '9') && next != '.' && next != 'e' && next != 'E') return true;
  }
  return false;
}

// simdjson's tree walked once into nlohmann's. simdjson checks the whole
// text before anything is built; the walk takes only what it is sure to
// read as nlohmann would. On anything else (an error, a nesting past the
// limit, a number past 64 bits) it gives up and ParseJson asks nlohmann,
// whose messages the logs keep.
class SimdBuilder {
 public:
  explicit SimdBuilder(std::string_view text) : text_(text) {}

  // depth: containers around this value.
  bool Value(simdjson::dom::element v, Node& out, int depth) {
    using Type = simdjson::dom::element_type;
    switch (v.type()) {
      case Type::ARRAY: {
        if (depth + 1 > kMaxJsonDepth) return false;
        simdjson::dom::array array = v.get_array().value_unsafe();
        out = Node::value_t::array;
        auto& elements = *out.get_ptr<Node::array_t*>();
        elements.reserve(array.size());
        for (simdjson::dom::element e : array) {
          elements.emplace_back();
          if (!Value(e, elements.back(), depth + 1)) return false;
        }
        return true;
      }
      case Type::OBJECT: {
        if (depth + 1 > kMaxJsonDepth) return false;
        simdjson::dom::object object = v.get_object().value_unsafe();
        out = Node::value_t::object;
        auto& members = *out.get_ptr<Node::object_t*>();
        members.reserve(object.size());
        for (simdjson::dom::key_value_pair field : object) {
          // A repeated member keeps its first place and takes the last
          // value, as nlohmann's ordered tree does.
          Node* same = nullptr;
          for (auto& m : members) {
            if (m.first == field.key) {
              same = &m.second;
              break;
            }
          }
          if (same) {
            Node value;
            if (!Value(field.value, value, depth + 1)) return false;
            *same = std::move(value);
          } else {
            members.emplace_back(std::string(field.key), Node());
            if (!Value(field.value, members.back().second, depth + 1)) return false;
          }
        }
        return true;
      }
      case Type::STRING: out = std::string(v.get_string().value_unsafe()); return true;
      case Type::BOOL: out = v.get_bool().value_unsafe(); return true;
      case Type::NULL_VALUE: out = nullptr; return true;
      case Type::DOUBLE: {
        const double d = v.get_double().value_unsafe();
        if (!std::isfinite(d)) return false;
        out = d;
        return true;
      }
      case Type::UINT64: out = Node::number_unsigned_t(v.get_uint64().value_unsafe()); return true;
      case Type::INT64: {
        // nlohmann's kinds: an integer without sign is unsigned, with one signed.
        const int64_t i = v.get_int64().value_unsafe();
        if (i < 0) {
          out = Node::number_integer_t(i);
        } else {
          if (i == 0 && NegativeZeroWritten()) return false;
          out = Node::number_unsigned_t(i);
        }
        return true;
      }
    }
    return false;
  }

 private:
  bool NegativeZeroWritten() {
    if (negativeZero_ < 0) negativeZero_ = HasNegativeIntegerZero(text_) ? 1 : 0;
    return negativeZero_ == 1;
  }

  std::string_view text_;
  int negativeZero_ = -1;  // not looked for yet
};

}  // namespace

bool SimdParseJson(const std::string& text, Node& out) {
  // One parser per thread keeps its buffers from one document to the next.
  thread_local simdjson::dom::parser parser;
  simdjson::dom::element root;
  // Read where it lies when the string has room for the padding, else copied.
  if (parser.parse(text).get(root)) return false;
  return SimdBuilder(text).Value(root, out, 0);
}

bool LibraryParseJson(const std::string& text, Node& out, std::string& error) {
  try {
    DepthLimitedCheck check;
    Node::sax_parse(text, &check);
    if (check.tooDeep()) {
      error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    if (!check.error().empty()) {
      error = check.error();
      return false;
    }
    out = Node::parse(text);
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    error = ShortParseError(e.what());
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

JsonValue::JsonValue() = default;

bool JsonValue::valid() const { return node_ != nullptr; }
bool JsonValue::IsNull() const { return node_ && node_->is_null(); }
bool JsonValue::IsBool() const { return node_ && node_->is_boolean(); }
bool JsonValue::IsNumber() const { return node_ && node_->is_number(); }
bool JsonValue::IsInteger() const { return node_ && node_->is_number_integer(); }
bool JsonValue::IsString() const { return node_ && node_->is_string(); }
bool JsonValue::IsArray() const { return node_ && node_->is_array(); }
bool JsonValue::IsObject() const { return node_ && node_->is_object(); }

JsonValue JsonValue::operator[](const std::string& member) const {
  if (!IsObject()) return {};
  auto it = node_->find(member);
  if (it == node_->end()) return {};
  return JsonAccess::Child(*this, &*it);
}

JsonValue JsonValue::operator[](size_t index) const {
  if (!IsArray() || index >= node_->size()) return {};
  return JsonAccess::Child(*this, &(*node_)[index]);
}

JsonValue JsonValue::operator[](int index) const {
  if (index < 0) return {};
  return (*this)[size_t(index)];
}

size_t JsonValue::Count() const { return (IsArray() || IsObject()) ? node_->size() : 0; }

bool JsonValue::Has(const std::string& member) const { return IsObject() && node_->contains(member); }

std::vector<std::string> JsonValue::Keys() const {
  std::vector<std::string> keys;
  if (!IsObject()) return keys;
  keys.reserve(node_->size());
  for (auto it = node_->begin(); it != node_->end(); ++it) keys.push_back(it.key());
  return keys;
}

const std::string& JsonValue::KeyAt(size_t i) const {
  static const std::string kNone;
  if (!IsObject() || i >= node_->size()) return kNone;
  // The object is a vector of pairs underneath: index it (nlohmann's own
  // object iterators take no offsets).
  return node_->get_ref<const Node::object_t&>().begin()[std::ptrdiff_t(i)].first;
}

JsonValue JsonValue::ValueAt(size_t i) const {
  if (!IsObject() || i >= node_->size()) return {};
  return JsonAccess::Child(*this, &node_->get_ref<const Node::object_t&>().begin()[std::ptrdiff_t(i)].second);
}

std::string JsonValue::Text() const {
  if (!node_ || node_->is_null()) return "";
  if (node_->is_string()) return node_->get_ref<const std::string&>();
  if (node_->is_boolean()) return node_->get<bool>() ? "true" : "false";
  if (node_->is_number_unsigned()) return std::to_string(node_->get<uint64_t>());
  if (node_->is_number_integer()) return std::to_string(node_->get<int64_t>());
  if (node_->is_number_float()) return NumberText(node_->get<double>());
  return Dump();
}

std::optional<int32_t> JsonValue::AsInt() const {
  if (!node_) return std::nullopt;
  constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  if (node_->is_number_unsigned()) {
    uint64_t u = node_->get<uint64_t>();
    return u <= uint64_t(hi) ? std::optional<int32_t>(int32_t(u)) : std::nullopt;
  }
  if (node_->is_number_integer()) {
    int64_t i = node_->get<int64_t>();
    return (i >= lo && i <= hi) ? std::optional<int32_t>(int32_t(i)) : std::nullopt;
  }
  if (node_->is_number_float()) {
    double t = std::trunc(node_->get<double>());
    return (t >= double(lo) && t <= double(hi)) ? std::optional<int32_t>(int32_t(t)) : std::nullopt;
  }
  if (node_->is_string()) return ParseInt32(node_->get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<double> JsonValue::AsNumber() const {
  if (!IsNumber()) return std::nullopt;
  return node_->get<double>();
}

std::optional<bool> JsonValue::AsBool() const {
  if (!IsBool()) return std::nullopt;
  return node_->get<bool>();
}

std::optional<std::string> JsonValue::AsString() const {
  if (!IsString()) return std::nullopt;
  return node_->get<std::string>();
}

std::string JsonValue::Dump(int indent) const {
  if (!node_) return "";
  return node_->dump(indent, ' ', false, Node::error_handler_t::replace);
}

JsonParseResult ParseJson(const std::string& text) {
  JsonParseResult r;
  try {
    auto root = std::make_shared<Node>();
    if (!SimdParseJson(text, *root)) {
      *root = nullptr;
      if (!LibraryParseJson(text, *root, r.error)) return r;
    }
    r.value = JsonAccess::Make(root, root.get());
    r.ok = true;
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  return r;
}

namespace {

// Documents parsed ahead by PreloadJsonFiles, by normalised path. Filled once
// before anything reads it (then only read), so it takes no lock.
std::map<std::string, JsonValue>& Preloaded() {
  static std::map<std::string, JsonValue> files;
  return files;
}

JsonParseResult ReadJsonFile(const std::string& path);

}  // namespace

size_t PreloadJsonFiles(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  size_t n = 0;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
    const std::string path = it->path().lexically_normal().string();
    JsonParseResult r = ReadJsonFile(path);
    // A file that does not parse is read (and refused) where it is used, as before.
    if (!r.ok) continue;
    Preloaded()[path] = r.value;
    ++n;
  }
  return n;
}

JsonParseResult ParseJsonFile(const std::string& path) {
  if (!Preloaded().empty()) {
    auto it = Preloaded().find(std::filesystem::path(path).lexically_normal().string());
    if (it != Preloaded().end()) {
      JsonParseResult r;
      r.value = it->second;
      r.ok = true;
      return r;
    }
  }
  return ReadJsonFile(path);
}

namespace {

JsonParseResult ReadJsonFile(const std::string& path) {
  JsonParseResult r;
  // Read whole in one go: scene files are a few hundred kilobytes, read at
  // every load, and a stream copy through a string buffer cost as much as
  // parsing them.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    r.error = "cannot open " + path;
    return r;
  }
  std::string text;
  size_t have = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    // Room for the reader's padding, so it reads the text where it lies.
    if (size > 0) {
      text.reserve(size_t(size) + simdjson::SIMDJSON_PADDING);
      text.resize(size_t(size));
    }
    std::rewind(f);
  }
  // The size is a hint: a file that grew or shrank meanwhile is read as it is.
  for (;;) {
    size_t got = 0;
    if (have < text.size()) {
      got = std::fread(text.data() + have, 1, text.size() - have, f);
    } else {
      char more[4096];
      got = std::fread(more, 1, sizeof more, f);
      text.resize(have);
      text.append(more, got);
    }
    if (got == 0) break;
    have += got;
  }
  text.resize(have);
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) {
    r.error = "cannot read " + path;
    return r;
  }
  return ParseJson(text);
}

}  // namespace

std::optional<int32_t> ParseInt32(const std::string& text) {
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Past int32 already: stop before int64 could overflow on long digit runs.
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return int32_t(value);
}

std::optional<float> ParseFloat(const std::string& text) {
  std::string_view s = Trim(text);
  // from_chars refuses a leading '+' but accepts "inf" and "nan", which level
  // data must not contain: allow only digits, point, signs and exponent.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return std::nullopt;
  }
  float f = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), f);
  if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return f;
  if (r.ec != std::errc::result_out_of_range) return std::nullopt;
  // Out of range: too large is an error, too small is a (signed) zero or subnormal.
  double d = 0;
  auto rd = std::from_chars(s.data(), s.data() + s.size(), d);
  if (rd.ptr != s.data() + s.size()) return std::nullopt;
  if (rd.ec == std::errc::result_out_of_range) {
    // Even a double cannot hold it: decide by the exponent's sign.
    size_t e = s.find_first_of("eE");
    if (e == std::string_view::npos || e + 1 >= s.size() || s[e + 1] != '-') return std::nullopt;
    return s.front() == '-' ? -0.0f : 0.0f;
  }
  if (std::fabs(d) > double(std::numeric_limits<float>::max())) return std::nullopt;
  return float(d);
}

bool HasFormatVersion(const JsonValue& doc, int expected, std::string& error) {
  JsonValue format = doc["format"];
  if (format.AsInt() == expected) return true;
  error = "unknown format version " + (format.valid() ? format.Text() : std::string("(none)"));
  return false;
}

}  // namespace plat
