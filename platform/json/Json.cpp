#include "platform/json/Json.h"

#include "platform/json/JsonFast.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// One pass over the text, building the library's tree directly: no tokens,
// no callbacks, strings copied once. The library's lexer cost most of a
// scene load. The reader takes only what it is sure of; on anything else it
// gives up and ParseJson asks the library, whose messages the logs keep.
//
// The text's closing NUL is the sentinel: no document this reader takes
// holds a NUL byte (the library reads one as the end of the input), so it
// gives up at the first one and never counts the bytes left, except where
// it reads a word at a time.
class FastReader {
 public:
  explicit FastReader(const std::string& text) : p_(text.c_str()), end_(text.c_str() + text.size()) {}

  bool Document(Node& out) {
    // The library skips a byte order mark at the very start.
    if (uint8_t(*p_) == 0xEF) {
      if (uint8_t(p_[1]) != 0xBB || uint8_t(p_[2]) != 0xBF) return false;
      p_ += 3;
    }
    SkipSpace();
    if (!Value(out, 0)) return false;
    SkipSpace();
    return p_ == end_;
  }

 private:
  // A container's elements wait here until it closes, so it is allocated
  // once at its final size.
  struct Member {
    std::string key;
    Node value;
  };

  // Eight bytes at a time where eight are left. Bit tricks on a word: a
  // byte of it below n (n at most 0x80), and a byte equal to c.
  static constexpr uint64_t kOnes = 0x0101010101010101ull;
  static uint64_t Word(const char* s) {
    uint64_t w;
    std::memcpy(&w, s, 8);
    return w;
  }
  static uint64_t ByteBelow(uint64_t w, uint8_t n) { return (w - kOnes * n) & ~w & (kOnes * 0x80); }
  static uint64_t ByteIs(uint64_t w, uint8_t c) { return ByteBelow(w ^ (kOnes * c), 1); }

  // Most of a written scene is indentation: runs of spaces go eight at a
  // time. Through a local, or the compiler writes p_ back on every byte.
  void SkipSpace() {
    const char* p = p_;
    for (;;) {
      if (*p == ' ') {
        ++p;
        if constexpr (std::endian::native == std::endian::little) {
          while (end_ - p >= 8) {
            uint64_t other = Word(p) ^ (kOnes * ' ');
            if (other) {
              p += std::countr_zero(other) / 8;
              break;
            }
            p += 8;
          }
        }
      } else if (*p == '\n' || *p == '\r' || *p == '\t') {
        ++p;
      } else {
        break;
      }
    }
    p_ = p;
  }

  bool Literal(const char* word, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (p_[i] != word[i]) return false;
    }
    p_ += n;
    return true;
  }

  // depth: containers around this value.
  bool Value(Node& out, int depth) {
    switch (*p_) {
      case '{': return Object(out, depth + 1);
      case '[': return Array(out, depth + 1);
      case '"':
        out = Node::value_t::string;
        return String(out.get_ref<std::string&>());
      case 't':
        out = true;
        return Literal("true", 4);
      case 'f':
        out = false;
        return Literal("false", 5);
      case 'n':
        out = nullptr;
        return Literal("null", 4);
      default: return Number(out);
    }
  }

  bool Object(Node& out, int depth) {
    if (depth > kMaxJsonDepth) return false;
    ++p_;
    SkipSpace();
    size_t first = members_.size();
    if (*p_ != '}') {
      for (;;) {
        if (*p_ != '"') return false;
        std::string key;
        if (!String(key)) return false;
        SkipSpace();
        if (*p_ != ':') return false;
        ++p_;
        SkipSpace();
        Node value;
        if (!Value(value, depth)) return false;
        // A repeated member keeps its first place and takes the last value,
        // as the library's tree does.
        Member* same = nullptr;
        for (size_t i = first; i < members_.size() && !same; ++i) {
          if (members_[i].key == key) same = &members_[i];
        }
        if (same) {
          same->value = std::move(value);
        } else {
          members_.push_back({std::move(key), std::move(value)});
        }
        SkipSpace();
        if (*p_ == '}') break;
        if (*p_ != ',') return false;
        ++p_;
        SkipSpace();
      }
    }
    ++p_;
    out = Node::value_t::object;
    auto& object = *out.get_ptr<Node::object_t*>();
    object.reserve(members_.size() - first);
    for (size_t i = first; i < members_.size(); ++i) {
      object.emplace_back(std::move(members_[i].key), std::move(members_[i].value));
    }
    members_.resize(first);
    return true;
  }

  bool Array(Node& out, int depth) {
    if (depth > kMaxJsonDepth) return false;
    ++p_;
    SkipSpace();
    size_t first = elements_.size();
    if (*p_ != ']') {
      for (;;) {
        Node value;
        if (!Value(value, depth)) return false;
        elements_.push_back(std::move(value));
        SkipSpace();
        if (*p_ == ']') break;
        if (*p_ != ',') return false;
        ++p_;
        SkipSpace();
      }
    }
    ++p_;
    out = Node::value_t::array;
    auto& array = *out.get_ptr<Node::array_t*>();
    array.reserve(elements_.size() - first);
    for (size_t i = first; i < elements_.size(); ++i) array.push_back(std::move(elements_[i]));
    elements_.resize(first);
    return true;
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u" (p_ at the first); -1 when they are not.
  int Code() {
    int code = 0;
    for (int i = 0; i < 4; ++i) {
      int h = Hex(p_[i]);
      if (h < 0) return -1;
      code = code * 16 + h;
    }
    p_ += 4;
    return code;
  }

  static void AppendUtf8(std::string& out, uint32_t code) {
    char bytes[4];
    size_t n;
    if (code < 0x80) {
      bytes[0] = char(code);
      n = 1;
    } else if (code < 0x800) {
      bytes[0] = char(0xC0 | (code >> 6));
      bytes[1] = char(0x80 | (code & 0x3F));
      n = 2;
    } else if (code < 0x10000) {
      bytes[0] = char(0xE0 | (code >> 12));
      bytes[1] = char(0x80 | ((code >> 6) & 0x3F));
      bytes[2] = char(0x80 | (code & 0x3F));
      n = 3;
    } else {
      bytes[0] = char(0xF0 | (code >> 18));
      bytes[1] = char(0x80 | ((code >> 12) & 0x3F));
      bytes[2] = char(0x80 | ((code >> 6) & 0x3F));
      bytes[3] = char(0x80 | (code & 0x3F));
      n = 4;
    }
    out.append(bytes, n);
  }

  static bool InRange(char c, uint8_t lo, uint8_t hi) { return uint8_t(c) >= lo && uint8_t(c) <= hi; }

  // Length of the well-formed UTF-8 sequence at s (its first byte 0x80 or
  // above), 0 when it is not one: the ranges the library checks.
  static size_t Utf8Length(const char* s) {
    uint8_t b = uint8_t(s[0]);
    if (b >= 0xC2 && b <= 0xDF) return InRange(s[1], 0x80, 0xBF) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
      uint8_t lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
      return InRange(s[1], lo, hi) && InRange(s[2], 0x80, 0xBF) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
      uint8_t lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
      return InRange(s[1], lo, hi) && InRange(s[2], 0x80, 0xBF) && InRange(s[3], 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
  }

  // p_ at the opening quote; leaves it past the closing one.
  bool String(std::string& out) {
    const char* run = ++p_;
    for (;;) {
      // Plain printable ASCII, the whole of nearly every string, is copied
      // in one piece.
      const char* q = run;
      while (end_ - q >= 8) {
        uint64_t w = Word(q);
        if ((w & (kOnes * 0x80)) || ByteBelow(w, 0x20) || ByteIs(w, '"') || ByteIs(w, '\\')) break;
        q += 8;
      }
      while (uint8_t(*q) >= 0x20 && uint8_t(*q) < 0x80 && *q != '"' && *q != '\\') ++q;
      out.append(run, q);
      uint8_t c = uint8_t(*q);
      if (c == '"') {
        p_ = q + 1;
        return true;
      }
      if (c < 0x20) return false;  // a control character, or the end of the text
      if (c >= 0x80) {
        size_t n = Utf8Length(q);
        if (n == 0) return false;
        out.append(q, n);
        run = q + n;
        continue;
      }
      // A backslash.
      p_ = q + 2;
      switch (q[1]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          int code = Code();
          if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            int low = Code();
            if (low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, uint32_t(code));
          break;
        }
        default: return false;
      }
      run = p_;
    }
  }

  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  // The library's kinds: an integer without sign is unsigned, with one
  // signed; fraction, exponent or an integer past 64 bits make a double.
  bool Number(Node& out) {
    const char* start = p_;
    const char* q = p_;
    bool negative = *q == '-';
    if (negative) ++q;
    const char* digits = q;
    if (*q == '0') {
      ++q;
    } else if (*q >= '1' && *q <= '9') {
      while (Digit(*q)) ++q;
    } else {
      return false;
    }
    const char* digitsEnd = q;
    bool integer = true;
    if (*q == '.') {
      ++q;
      if (!Digit(*q)) return false;
      while (Digit(*q)) ++q;
      integer = false;
    }
    if (*q == 'e' || *q == 'E') {
      ++q;
      if (*q == '+' || *q == '-') ++q;
      if (!Digit(*q)) return false;
      while (Digit(*q)) ++q;
      integer = false;
    }
    p_ = q;
    if (integer && digitsEnd - digits <= 20) {
      uint64_t value = 0;
      bool fits = true;
      for (const char* d = digits; d < digitsEnd && fits; ++d) {
        fits = !__builtin_mul_overflow(value, 10u, &value) && !__builtin_add_overflow(value, uint64_t(*d - '0'), &value);
      }
      if (fits && !negative) {
        out = Node::number_unsigned_t(value);
        return true;
      }
      if (fits && value <= uint64_t(1) << 63) {
        out = Node::number_integer_t(0 - value);
        return true;
      }
    }
    // Correctly rounded, as the C library's strtod the library calls. Out of
    // range either way is the library's to decide: it refuses too large and
    // takes too small as zero.
    double value = 0;
    auto r = std::from_chars(start, q, value);
    if (r.ec != std::errc() || r.ptr != q || !std::isfinite(value)) return false;
    out = value;
    return true;
  }

  const char* p_;
  const char* end_;
  std::vector<Member> members_;
  std::vector<Node> elements_;
};

}  // namespace

bool FastParseJson(const std::string& text, Node& out) { return FastReader(text).Document(out); }

bool LibraryParseJson(const std::string& text, Node& out, std::string& error) {
  try {
    DepthLimitedBuilder builder(out);
    bool done = Node::sax_parse(text, &builder);
    if (builder.tooDeep()) {
      error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    if (!done) {
      error = "syntax error";
      return false;
    }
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
    if (!FastParseJson(text, *root)) {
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

JsonParseResult ParseJsonFile(const std::string& path) {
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
    if (size > 0) text.resize(size_t(size));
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
