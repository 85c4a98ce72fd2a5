#include "platform/json/Json.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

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

// The DOM builder behind a depth count: every container opened past the
// limit ends the parse before anything is built for it, so no later walk of
// the tree (copies, dumps, destruction) meets a document deeper than that.
class DepthLimitedBuilder {
 public:
  using number_integer_t = Node::number_integer_t;
  using number_unsigned_t = Node::number_unsigned_t;
  using number_float_t = Node::number_float_t;
  using string_t = Node::string_t;
  using binary_t = Node::binary_t;

  explicit DepthLimitedBuilder(Node& root) : dom_(root, true) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return Enter() && dom_.start_object(n); }
  bool key(string_t& v) { return dom_.key(v); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return Enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    return dom_.parse_error(position, token, ex);
  }

  bool tooDeep() const { return tooDeep_; }

 private:
  bool Enter() {
    if (++depth_ > kMaxJsonDepth) tooDeep_ = true;
    return !tooDeep_;
  }

  nlohmann::detail::json_sax_dom_parser<Node> dom_;
  int depth_ = 0;
  bool tooDeep_ = false;
};

}  // namespace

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
    DepthLimitedBuilder builder(*root);
    bool done = Node::sax_parse(text, &builder);
    if (builder.tooDeep()) {
      r.error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return r;
    }
    if (!done) {
      r.error = "syntax error";
      return r;
    }
    r.value = JsonAccess::Make(root, root.get());
    r.ok = true;
  } catch (const nlohmann::json::parse_error& e) {
    r.error = ShortParseError(e.what());
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  return r;
}

JsonParseResult ParseJsonFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    JsonParseResult r;
    r.error = "cannot open " + path;
    return r;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    JsonParseResult r;
    r.error = "cannot read " + path;
    return r;
  }
  return ParseJson(text.str());
}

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
