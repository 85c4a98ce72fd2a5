// simdjson's reader against nlohmann's parser: same tree for every shipped
// file, and at every edge either the same tree or a refusal that leaves the
// text to nlohmann.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/json/Json.h"
#include "platform/json/JsonParsers.h"

namespace plat {
namespace {

using namespace std::string_literals;
using Node = nlohmann::ordered_json;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Nested(int n, const std::string& open, const std::string& inner, const std::string& close) {
  std::string s;
  for (int i = 0; i < n; ++i) s += open;
  s += inner;
  for (int i = 0; i < n; ++i) s += close;
  return s;
}

TEST(JsonParsers, EveryAssetReadsAsTheLibraryReadsIt) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(MD_SOURCE_ASSETS)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    ++files;
    std::string text = ReadAll(entry.path());
    Node fast, library;
    std::string error;
    ASSERT_TRUE(LibraryParseJson(text, library, error)) << entry.path() << ": " << error;
    ASSERT_TRUE(SimdParseJson(text, fast)) << entry.path();
    EXPECT_TRUE(SameJsonTree(fast, library)) << entry.path();
    EXPECT_EQ(fast, library) << entry.path();
    EXPECT_EQ(fast.dump(), library.dump()) << entry.path();
  }
  EXPECT_GE(files, 30) << "the thirty maps alone are more";
}

TEST(JsonParsers, TreeComparisonSeesNumberKinds) {
  // The library's == would pass each of these pairs.
  const std::pair<Node, Node> differ[] = {
      {Node(1u), Node(1)}, {Node(0.0), Node(-0.0)}, {Node(2), Node(2.0)}, {Node::parse("[0]"), Node::parse("[-0]")},
  };
  for (const auto& [a, b] : differ) EXPECT_FALSE(SameJsonTree(a, b)) << a.dump() << " / " << b.dump();
  EXPECT_TRUE(SameJsonTree(Node::parse(R"([1,-1,0.5,"x",{"k":null}])"), Node::parse(R"([1,-1,0.5,"x",{"k":null}])")));
}

TEST(JsonParsers, EdgesMatchTheLibrary) {
  struct Case {
    std::string text;
    bool fast;  // simdjson's reader takes it; when false nlohmann decides
  };
  const Case cases[] = {
      // Numbers: kinds, rounding, range.
      {"-0", false},  // simdjson keeps no sign for an integer zero
      {"0", true},
      {"0.1", true},
      {"1E+2", true},
      {"-12.5e-3", true},
      {"18446744073709551615", true},
      {"18446744073709551616", false},  // past 64 bits: nlohmann makes it a double
      {"-9223372036854775808", true},
      {"-9223372036854775809", false},
      {"123456789012345678901234567890", false},
      {"4.9e-324", true},
      {"2.2250738585072011e-308", true},
      {"1e400", false},    // the library refuses it
      {"-1e-400", true},  // -0.0 in both
      {"01", false},
      {"1.", false},
      {".5", false},
      {"-", false},
      {"+1", false},
      {"1e", false},
      {"1e+", false},
      {"0x10", false},
      {"NaN", false},
      // Strings: escapes, UTF-8 in and out.
      {R"("a\"b\\c\/d\b\f\n\r\t")", true},
      {R"("\u00e9\u00E9\u0041")", true},
      {R"("\ud83d\ude00")", true},
      {R"("\u0000")", true},
      {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"", true},
      {R"("\ud83d")", false},
      {R"("\ude00")", false},
      {R"("\ud83d\u0041")", false},
      {R"("\ud83dx")", false},
      {R"("\u12")", false},
      {R"("\x")", false},
      {"\"a\tb\"", false},
      {"\"a\x1f\"", false},
      {"\"a\0b\""s, false},
      {"\"\xC0\xAF\"", false},          // overlong
      {"\"\xE0\x9F\xBF\"", false},
      {"\"\xF0\x8F\xBF\xBF\"", false},
      {"\"\xED\xA0\x80\"", false},      // a surrogate written out
      {"\"\xF4\x90\x80\x80\"", false},  // past U+10FFFF
      {"\"\xE2\x82\"", false},          // cut short
      {"\"\x80\"", false},
      {"\"\xFF\"", false},
      {"\"abc", false},
      {"\"abc\\", false},
      // Containers, duplicate members, literals.
      {"{}", true},
      {"[]", true},
      {R"([{}, [], {"": ""}])", true},
      {R"({"a": 1, "b": 2, "a": 3})", true},
      {R"({"a": {"x": 1}, "b": [], "a": [2, {"a": 0, "a": 1}]})", true},
      {"[true,false,null]", true},
      {"tru", false},
      {"nulll", false},
      {"[1,]", false},
      {"[,1]", false},
      {"{,}", false},
      {R"({"a":1,})", false},
      {R"({"a" 1})", false},
      {R"({1: 2})", false},
      {"[1 2]", false},
      {"{", false},
      {"]", false},
      // Nesting at and over the limit.
      {Nested(kMaxJsonDepth, "[", "1", "]"), true},
      {Nested(kMaxJsonDepth / 2 - 1, "{\"a\":[", "[{}]", "]}"), true},
      {Nested(kMaxJsonDepth + 1, "[", "1", "]"), false},
      {Nested(kMaxJsonDepth / 2, "{\"a\":[", "{}", "]}"), false},
      // White space, the ends of the text.
      {" \t\r\n{ \"a\" :\n[ 1 ,\t2 ] }\r\n ", true},
      {"\f1", false},
      {"1\v", false},
      {"1\xC2\xA0", false},
      {"", false},
      {" \n ", false},
      {"1 2", false},
      {"{} x", false},
      {"[1]]", false},
      {"{}\0"s, false},  // the library stops at the NUL
      {"{}\0junk"s, false},
      {"\xEF\xBB\xBF{\"a\": 1}", false},  // nlohmann skips the byte order mark
      {"\xEF\xBB{}", false},
      {" \xEF\xBB\xBF{}", false},
      {"\xEF\xBB\xBF", false},
  };
  for (const Case& c : cases) {
    std::string shown = c.text.substr(0, 40);
    Node fast, library;
    std::string error;
    bool fastOk = SimdParseJson(c.text, fast);
    bool libraryOk = LibraryParseJson(c.text, library, error);
    EXPECT_EQ(fastOk, c.fast) << shown;
    if (fastOk) {
      EXPECT_TRUE(libraryOk) << shown;
      EXPECT_TRUE(SameJsonTree(fast, library)) << shown << ": " << fast.dump() << " / " << library.dump();
    }
    // What callers see is the library's answer, message and all.
    JsonParseResult r = ParseJson(c.text);
    EXPECT_EQ(r.ok, libraryOk) << shown;
    EXPECT_EQ(r.error, error) << shown;
    if (r.ok) {
      EXPECT_EQ(r.value.Dump(), library.dump(-1, ' ', false, Node::error_handler_t::replace)) << shown;
    }
  }
}

}  // namespace
}  // namespace plat
