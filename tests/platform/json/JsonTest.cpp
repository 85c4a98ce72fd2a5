/*
 * Feeds small JSON texts through the parser and reads the results back as typed values, printed
 * text and re-dumped JSON. Wrong kinds, absent members and bad indexes must come back as empty or
 * invalid values, so chained lookups need no checks between the steps. Failed parses must carry a
 * message with a position, including those stopped by the nesting limit. The later tests cover the
 * file reader and the two plain-text number parsers, which follow stricter rules than the JSON
 * values do.
 */
#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace plat {
namespace {

// Member order deliberately not alphabetical: Keys() must keep the file's order.
const char* kDocument = R"({
  "zeta": "text",
  "int": -7,
  "float": 2.5,
  "yes": true,
  "no": false,
  "nothing": null,
  "list": [1, "two", [3], {"four": 4}],
  "alpha": {"inner": {"deep": 42}}
})";

// A failed parse is recorded but does not end the test: the value is still returned, and a refused
// parse holds an invalid one, so later reads give empty results instead of crashing.
JsonValue Parse(const std::string& text) {
  JsonParseResult r = ParseJson(text);
  EXPECT_TRUE(r.ok) << text << ": " << r.error;
  return r.value;
}

TEST(Json, ReadsEveryValueType) {
  JsonValue doc = Parse(kDocument);
  ASSERT_TRUE(doc.IsObject());
  EXPECT_EQ(doc.Keys(), (std::vector<std::string>{"zeta", "int", "float", "yes", "no", "nothing", "list", "alpha"}));
  EXPECT_EQ(doc.Count(), 8u);
  // Members by position: the same names and values, in the same order.
  for (size_t i = 0; i < doc.Count(); ++i) {
    EXPECT_EQ(doc.KeyAt(i), doc.Keys()[i]);
    EXPECT_EQ(doc.ValueAt(i).Dump(), doc[doc.Keys()[i]].Dump());
  }
  // Eight members make 7 the last position. Index 8 gives an empty name and an invalid value, not
  // an out-of-range read.
  EXPECT_EQ(doc.KeyAt(8), "");
  EXPECT_FALSE(doc.ValueAt(8).valid());
  EXPECT_FALSE(doc["list"].ValueAt(0).valid()) << "arrays have no members";

  EXPECT_TRUE(doc["zeta"].IsString());
  EXPECT_EQ(doc["zeta"].AsString(), "text");
  EXPECT_FALSE(doc["zeta"].IsNumber());

  EXPECT_TRUE(doc["int"].IsInteger());
  EXPECT_EQ(doc["int"].AsInt(), -7);
  EXPECT_EQ(doc["int"].AsNumber(), -7.0);

  EXPECT_TRUE(doc["float"].IsNumber());
  EXPECT_FALSE(doc["float"].IsInteger());
  EXPECT_EQ(doc["float"].AsNumber(), 2.5);

  EXPECT_EQ(doc["yes"].AsBool(), true);
  EXPECT_EQ(doc["no"].AsBool(), false);
  // AsBool does not treat numbers as true or false, so -7 gives no value at all.
  EXPECT_FALSE(doc["int"].AsBool().has_value());

  // A null member is present: it is valid and null. An absent member is neither, which is how
  // callers tell the two apart.
  EXPECT_TRUE(doc["nothing"].valid());
  EXPECT_TRUE(doc["nothing"].IsNull());
  EXPECT_FALSE(doc["nothing"].AsString().has_value());

  JsonValue list = doc["list"];
  ASSERT_TRUE(list.IsArray());
  EXPECT_EQ(list.Count(), 4u);
  EXPECT_EQ(list[0].AsInt(), 1);
  EXPECT_EQ(list[size_t(1)].AsString(), "two");
  EXPECT_EQ(list[2][0].AsInt(), 3);
  EXPECT_EQ(list[3]["four"].AsInt(), 4);

  EXPECT_TRUE(doc.Has("alpha"));
  EXPECT_FALSE(doc.Has("beta"));
  EXPECT_EQ(doc["alpha"]["inner"]["deep"].AsInt(), 42);
}

TEST(Json, MissingPartsGiveInvalidValues) {
  JsonValue doc = Parse(kDocument);
  // The list has four elements, so 4 is the first index past its end. The others are a negative
  // index, the largest size_t, a member of a string, an index into an object, a chain that goes on
  // after a miss, and a default-built value.
  const JsonValue missing[] = {
      doc["absent"],          doc["list"][4],      doc["list"][-1],        doc["list"][size_t(-1)],
      doc["zeta"]["member"],  doc["alpha"][0],     doc["absent"]["x"][3],  JsonValue()["x"],
  };
  for (const JsonValue& v : missing) {
    EXPECT_FALSE(v.valid());
    EXPECT_FALSE(v.IsNull());
    EXPECT_FALSE(v.IsObject() || v.IsArray() || v.IsString() || v.IsNumber() || v.IsBool());
    EXPECT_EQ(v.Count(), 0u);
    EXPECT_FALSE(v.Has("x"));
    EXPECT_TRUE(v.Keys().empty());
    EXPECT_EQ(v.Text(), "");
    EXPECT_EQ(v.Dump(), "");
    // The optionals are tested for presence, not content, so a stray 0 or false would fail here
    // too.
    EXPECT_FALSE(v.AsInt() || v.AsNumber() || v.AsBool() || v.AsString());
  }
  EXPECT_EQ(doc["zeta"].Count(), 0u);  // scalars have no elements
}

TEST(Json, ValuesOutliveTheResultTheyCameFrom) {
  JsonValue deep;
  {
    JsonParseResult r = ParseJson(kDocument);
    // The result dies at the closing brace below, so the nested value has to keep the parsed data
    // alive by itself.
    deep = r.value["alpha"]["inner"];
  }
  EXPECT_EQ(deep["deep"].AsInt(), 42);
}

// Text() gives strings without quotes, null as nothing, and containers as compact JSON. Numbers
// are printed from their value and not from their spelling, so 1e3 becomes 1000 and 1.50 becomes
// 1.5, while -0.0 keeps its sign.
TEST(Json, TextForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"3", "3"},         {"\"3\"", "3"},    {"2.5", "2.5"},         {"-7", "-7"},
      {"1e3", "1000"},    {"0.1", "0.1"},    {"-0.0", "-0"},         {"1.50", "1.5"},
      {"true", "true"},   {"false", "false"}, {"null", ""},          {"\"\"", ""},
      {"18446744073709551615", "18446744073709551615"},
      {"[1, \"a\", null]", "[1,\"a\",null]"}, {"{\"b\": 1, \"a\": [2]}", "{\"b\":1,\"a\":[2]}"},
  };
  for (const auto& [json, text] : cases) EXPECT_EQ(Parse(json).Text(), text) << json;
}

// JSON numbers are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, and those outside 32 bits
// give nothing. Strings are held to whole numbers: " 8 " gives 8, but "1.5" gives nothing.
TEST(Json, AsIntConvertsNumbersAndDigitStrings) {
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"12", 12},           {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
      {"2147483648", {}},   {"-2147483649", {}},        {"18446744073709551615", {}},
      {"2.0", 2},           {"2.9", 2},                 {"-2.9", -2},
      {"1e10", {}},         {"\"-15\"", -15},           {"\" 8 \"", 8},
      {"\"1.5\"", {}},      {"\"x\"", {}},              {"true", {}},
      {"null", {}},         {"[1]", {}},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(Parse(json).AsInt(), expected) << json;
  EXPECT_EQ(Parse("7").AsNumber(), 7.0);
  // Unlike AsInt, AsNumber does not read digits out of a string.
  EXPECT_FALSE(Parse("\"7\"").AsNumber().has_value());
}

TEST(Json, DumpKeepsMemberOrder) {
  JsonValue v = Parse(R"({"b": 1, "a": {"c": [true]}})");
  EXPECT_EQ(v.Dump(), R"({"b":1,"a":{"c":[true]}})");
  // The argument is the indent per level: one space before "c", two before true. With no argument
  // the output stays on one line.
  EXPECT_EQ(v["a"].Dump(1), "{\n \"c\": [\n  true\n ]\n}");
}

TEST(Json, ParseErrorsAreReportedNotThrown) {
  const char* bad[] = {"", "   ", "{", "{\"a\": 1,}", "[1 2]", "nul", "{\"a\" 1}", "\"unterminated", "1 2"};
  for (const char* text : bad) {
    JsonParseResult r = ParseJson(text);
    EXPECT_FALSE(r.ok) << text;
    EXPECT_FALSE(r.value.valid()) << text;
    EXPECT_NE(r.error.find("line"), std::string::npos) << text << " -> " << r.error;
  }
  JsonParseResult r = ParseJson("{\n  \"a\": 1,\n  }");
  // The stray closing brace stands on the third line after two spaces, hence column 3. The rfind
  // from position 0 demands that the message begins with the position.
  EXPECT_EQ(r.error.rfind("line 3, column 3:", 0), 0u) << r.error;
}

// Nested n levels deep: arrays, objects, or both in turn.
std::string Nested(int n, const char* open, const char* inner, const char* close) {
  std::string s;
  for (int i = 0; i < n; ++i) s += open;
  s += inner;
  for (int i = 0; i < n; ++i) s += close;
  return s;
}

TEST(Json, NestingPastTheLimitIsRefusedBeforeItIsBuilt) {
  struct Case {
    std::string text;
    bool ok;
  };
  // A round of the object-and-array pair adds two levels, so half the limit in rounds fills it
  // exactly. The scalar 0 adds no level and passes; an empty object in its place is one level too
  // many.
  const Case cases[] = {
      {Nested(kMaxJsonDepth, "[", "1", "]"), true},
      {Nested(kMaxJsonDepth + 1, "[", "1", "]"), false},
      {Nested(kMaxJsonDepth / 2, "{\"a\":[", "0", "]}"), true},
      {Nested(kMaxJsonDepth / 2, "{\"a\":[", "{}", "]}"), false},
      // Far past it, unclosed: the parse ends at the limit, not at the end.
      {std::string(200000, '['), false},
      {Nested(100000, "{\"a\":", "0", "}"), false},
  };
  for (const Case& c : cases) {
    JsonParseResult r = ParseJson(c.text);
    EXPECT_EQ(r.ok, c.ok) << c.text.substr(0, 40) << ": " << r.error;
    if (!c.ok) {
      // The number is spelled out here, so a changed limit in the message needs a change here as
      // well.
      EXPECT_NE(r.error.find("nested deeper than 256 levels"), std::string::npos) << r.error;
    }
  }
}

TEST(Json, ParseFile) {
  std::string dir = testing::TempDir();
  std::string path = dir + "/json_parse_file_test.json";
  {
    // The inner scope closes the stream, so the text is on disk before the file is parsed.
    std::ofstream out(path, std::ios::binary);
    out << R"({"scenes": ["Menu", "Level1"]})";
  }
  JsonParseResult ok = ParseJsonFile(path);
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.value["scenes"][1].Text(), "Level1");
  // With the file gone, the same path serves as the missing-file case, whose message must name it.
  std::remove(path.c_str());

  JsonParseResult missing = ParseJsonFile(path);
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.value.valid());
  EXPECT_NE(missing.error.find(path), std::string::npos) << missing.error;
}

// White space around the number, one sign and leading zeros are accepted. Anything else beside the
// digits is refused, as is a value past 32 bits, even one too long for 64.
TEST(Json, ParseInt32) {
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"0", 0},        {" 12 ", 12},          {"\t-7\n", -7},          {"+5", 5},
      {"007", 7},      {"-0", 0},             {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"2147483648", {}}, {"-2147483649", {}}, {"99999999999", {}},      {"99999999999999999999999", {}},
      {"3.0", {}},     {"1e2", {}},           {"abc", {}},             {"12abc", {}},
      {"", {}},        {"  ", {}},            {"-", {}},               {"+-1", {}},
      {"1 2", {}},     {"0x10", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseInt32(text), expected) << '"' << text << '"';
}

// The range rule is lopsided: 1e-50 is too small for a float and becomes 0, while 1e50 is too
// large and is refused. Names such as inf and hexadecimal forms are refused too.
TEST(Json, ParseFloat) {
  const std::pair<const char*, std::optional<float>> cases[] = {
      {"12.5", 12.5f}, {"-3", -3.0f},  {"1e2", 100.0f}, {" 0.25 ", 0.25f}, {"+1.5", 1.5f},
      {"2.5E-1", 0.25f}, {".5", 0.5f}, {"5.", 5.0f},   {"-0", -0.0f},     {"1e-50", 0.0f},
      {"abc", {}},     {"", {}},       {" ", {}},      {"1,5", {}},       {"1.5f", {}},
      {"inf", {}},     {"nan", {}},    {"0x1p3", {}},  {"1e", {}},        {"--1", {}},
      {"+-1", {}},     {"1e50", {}},   {"1 2", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseFloat(text), expected) << '"' << text << '"';
  // -0 and 0 compare equal, so the table above cannot see a lost sign.
  EXPECT_TRUE(std::signbit(*ParseFloat("-0")));
}

}  // namespace
}  // namespace plat
