/*
 * Checks translation from the parser up to the shipped catalogs. Literal PO texts go through
 * ParsePo first, then the placeholder helpers, and after that locale names are matched to
 * languages. The chosen language sits behind static Catalog calls, so a test that switches it
 * makes an app first, which puts it back to English, and only then calls Use. Later tests follow
 * numbers and messages through Catalog, Toast and UIText, which keep English and show the
 * translation. The last test parses the real locale files and holds each one against the template
 * and the font.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/render/Painter.h"
#include "platform/scene/Assets.h"
#include "platform/text/Catalog.h"
#include "platform/text/Message.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIText.h"
#include "platform/text/PoFile.h"
#include "tests/support/TestApp.h"

namespace {

using plat::Catalog;
using plat::ParsePo;

TEST(PoFile, ReadsMessagesContinuationsEscapesAndTheHeader) {
  // Starts with a UTF-8 byte order mark, which the parser has to skip before the first comment. An
  // empty msgid is the header only when nothing continues it: the second one here goes on with
  // "Two\n" and is an ordinary message. No blank line parts "Guess" from the menu entry, so
  // msgctxt alone must begin a new message.
  const char* text =
      "\xEF\xBB\xBF# a comment\n"
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\"Language: de\\n\"\n"
      "\n"
      "#: assets/scenes/Gameplay.json\n"
      "msgid \"Paused\"\n"
      "msgstr \"Pause\"\n"
      "\n"
      "msgid \"\"\n"
      "\"Two\\n\"\n"
      "\"lines \\\"quoted\\\" \\\\ \\t\"\n"
      "msgstr \"Zwei\\nZeilen\"\n"
      "\n"
      "#, fuzzy\n"
      "msgid \"Guess\"\n"
      "msgstr \"Geraten\"\n"
      "msgctxt \"menu\"\n"
      "msgid \"Back\"\n"
      "msgstr \"Zurück\"\n";
  plat::PoFile po = ParsePo(text);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(po.errors.empty()) << po.errors.front();
  EXPECT_EQ(po.language, "de");
  // The header fills po.language and is not counted, which leaves Paused, the two-line text, Guess
  // and Back.
  ASSERT_EQ(po.messages.size(), 4u);
  EXPECT_EQ(po.messages[0].id, "Paused");
  EXPECT_EQ(po.messages[0].str, "Pause");
  // Lines count from 1 and the number is that of the msgid, not of the "#:" comment above it.
  EXPECT_EQ(po.messages[0].line, 8);
  EXPECT_EQ(po.messages[1].id, "Two\nlines \"quoted\" \\ \t");
  EXPECT_EQ(po.messages[1].str, "Zwei\nZeilen");
  // A fuzzy message is still listed, with its flag set; leaving it out or refusing it is up to the
  // caller.
  EXPECT_TRUE(po.messages[2].fuzzy);
  EXPECT_FALSE(po.messages[1].fuzzy);
  EXPECT_EQ(po.messages[3].context, "menu");
  EXPECT_EQ(po.messages[3].str, "Zurück");
}

// A fault costs its own message and a line saying where; the rest stand.
TEST(PoFile, AFaultyMessageIsLeftOutWithItsLine) {
  struct Case {
    const char* name;
    const char* bad;
    const char* error;
    int line = 4;
  } cases[] = {
      {"unknown keyword", "msgtxt \"x\"\n", "unknown keyword 'msgtxt'"},
      {"unclosed string", "msgid \"open\nmsgstr \"x\"\n", "the string is not closed on its line"},
      {"bad escape", "msgid \"a\\q\"\nmsgstr \"b\"\n", "unknown escape \\q"},
      {"plural", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\n", "plural forms are not used here", 5},
      {"no msgstr", "msgid \"lonely\"\n", "msgid without msgstr"},
      {"stray string", "\"nothing before\"\n", "a string that continues nothing"},
      {"text after", "msgid \"a\" b\nmsgstr \"c\"\n", "text after the string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("msgid \"Good\"\nmsgstr \"Gut\"\n\n") + c.bad + "\nmsgid \"Also\"\nmsgstr \"Auch\"\n";
    plat::PoFile po = ParsePo(text);
    // Guards the front() calls below. A failed ASSERT leaves the whole test, so the cases after it
    // do not run.
    ASSERT_FALSE(po.errors.empty());
    EXPECT_NE(po.errors.front().find(c.error), std::string::npos) << po.errors.front();
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(po.errors.front().rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << po.errors.front();
    // The good messages on both sides must survive and nothing of the faulty one may slip in, such
    // as the msgstr[0] left over from the plural case.
    ASSERT_EQ(po.messages.size(), 2u);
    EXPECT_EQ(po.messages.front().str, "Gut");
    EXPECT_EQ(po.messages.back().str, "Auch");
  }
}

TEST(PoFile, PlaceholdersAreFilledAndListed) {
  // "{{" becomes one literal "{" and the "0}}" after it is copied as it stands, so closing braces
  // are not paired up. {2} has no argument and stays visible.
  EXPECT_EQ(plat::FormatText("{1} vor {0}, {{0}} {2}", {"A", "B"}), "B vor A, {0}} {2}");
  // The list comes back sorted, not in text order: Sprint is written first but listed last.
  // Translations may reorder their placeholders and still compare equal.
  EXPECT_EQ(plat::Placeholders("Press {Sprint}, then {0} and {Jump}"),
            (std::vector<std::string>{"{0}", "{Jump}", "{Sprint}"}));
  EXPECT_TRUE(plat::Placeholders("{{0}} { } {}").empty());
}

TEST(Catalog, MatchesSystemLocalesAndBrowserTags) {
  // The cases cover a dropped encoding or @modifier, "-" as well as "_", and either letter case. A
  // region without its own catalog falls to its language, so pt_PT gets pt_BR, and an unknown or
  // empty locale gets English.
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "de"}, {"de_AT@euro", "de"}, {"pt_BR.UTF-8", "pt_BR"}, {"pt-BR", "pt_BR"},
      {"pt_PT", "pt_BR"},    {"es-419", "es"},     {"fr_CA", "fr"},          {"vi_VN", "vi"},
      {"VI", "vi"},          {"en_GB", "en"},      {"ja_JP", "en"},          {"", "en"},
  };
  for (auto [locale, code] : cases) EXPECT_EQ(Catalog::Match(locale), code) << locale;

  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  const char* keep = std::getenv("LANG");
  // Copied before the environment is changed, since setenv may invalidate what getenv returned.
  // Afterwards keep serves only to tell an unset LANG from an empty one.
  const std::string saved = keep ? keep : "";
  // Both variables take precedence over LANG, so a value from the machine running the test would
  // hide the one set here.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(Catalog::SystemLanguage(), "fr");
  setenv("LC_MESSAGES", "C", 1);
  EXPECT_EQ(Catalog::SystemLanguage(), "en") << "the first one set decides; C is none";
  unsetenv("LC_MESSAGES");
  if (keep) setenv("LANG", saved.c_str(), 1);
  else unsetenv("LANG");
}

TEST(Catalog, SpeaksALanguageAndFallsBackToEnglish) {
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  EXPECT_EQ(Catalog::language(), "en");
  const std::string paused = "Paused", number = "042";
  // Compares addresses: in English the argument itself comes back by reference, so it must outlive
  // the result.
  EXPECT_EQ(&Catalog::Translate(paused), &paused) << "English is the text itself";
  const int before = Catalog::version();
  ASSERT_TRUE(Catalog::Use("de"));
  EXPECT_NE(Catalog::version(), before);
  EXPECT_EQ(plat::Tr(paused), "Pause");
  EXPECT_EQ(plat::Tr(number), "042") << "no message: shown as written";
  EXPECT_EQ(Catalog::current().decimal, ',');
  // Empties the capture so that the line found below can only come from the failed Use. That call
  // returns false but still changes the language, from German to English.
  plat::Log::ClearCapture();
  EXPECT_FALSE(Catalog::Use("xx"));
  EXPECT_TRUE(plat::Log::Contains("No language xx; speaking English"));
  EXPECT_EQ(plat::Tr(paused), "Paused");
  ASSERT_TRUE(Catalog::Use("vi"));
  auto again = mdtest::MakeApp(MD_SOURCE_ASSETS);
  EXPECT_EQ(Catalog::language(), "en") << "every app starts in English";
}

// Numbers as each language writes them: grouped thousands, the decimal mark,
// clocks never grouped; a text that is not only a number is left alone.
TEST(Catalog, NumbersInEachLanguagesForm) {
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  struct Case {
    const char* code;
    const char* thousand;  // 1234
    const char* million;   // -1234567
    const char* clock;     // "61:05.43"
    const char* count;     // "x12345"
  };
  const Case cases[] = {
      {"en", "1,234", "-1,234,567", "61:05.43", "x12,345"},
      {"es", "1234", "-1.234.567", "61:05,43", "x12.345"},  // grouped from five digits
      {"pt_BR", "1.234", "-1.234.567", "61:05,43", "x12.345"},
      {"de", "1.234", "-1.234.567", "61:05,43", "x12.345"},
      {"fr", "1\u202f234", "-1\u202f234\u202f567", "61:05,43", "x12\u202f345"},
      {"vi", "1.234", "-1.234.567", "61:05,43", "x12.345"},
  };
  // Makes a newly added language fail here until it has a row of its own.
  ASSERT_EQ(std::size(cases), Catalog::Languages().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(Catalog::Use(c.code));
    EXPECT_EQ(Catalog::Number(1234), c.thousand);
    EXPECT_EQ(Catalog::Number(-1234567), c.million);
    EXPECT_EQ(Catalog::Number(999), "999");
    EXPECT_EQ(Catalog::Shown("61:05.43"), c.clock);
    // A leading x does not stop the text from being a number. Its five digits are enough for
    // Spanish to group them, where 1234 stays plain.
    EXPECT_EQ(Catalog::Shown("x12345"), c.count);
    EXPECT_EQ(Catalog::Shown("70 %"), "70 %");
    EXPECT_EQ(Catalog::Shown("99+"), "99+");
    EXPECT_EQ(Catalog::Shown("--:--.--"), "--:--.--");
    EXPECT_EQ(Catalog::Shown("Map 1234"), "Map 1234") << "words with numbers are messages, not numbers";
  }
}

// A message stays English where it is kept (what scripts and logs read) and
// is drawn whole in the player's language: its pattern translated, numbers
// in the language's form, words that are messages of their own translated.
TEST(Catalog, AMessageIsKeptInEnglishAndShownInTheLanguage) {
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  ASSERT_TRUE(Catalog::Use("de"));
  // Arguments fill {0}, {1} and so on in the order they are added, and the call used decides how
  // each is shown: Number is grouped, Word is looked up as a message, Text is left alone.
  const plat::Message carrots = plat::Message("{0} more carrots needed").Number(1500);
  EXPECT_EQ(carrots.English(), "1500 more carrots needed");
  EXPECT_EQ(carrots.Shown(), "Noch 1.500 Karotten nötig");
  // {1} is used twice and is translated in both places. P comes out unchanged.
  const plat::Message moved =
      plat::Message("{0} moved from {1} to {2}; {1} now has {3}").Word("Space").Word("Jump").Word("Pause").Word("P");
  EXPECT_EQ(moved.English(), "Space moved from Jump to Pause; Jump now has P");
  EXPECT_EQ(moved.Shown(), "Leertaste wechselt von Springen zu Pause; Springen hat jetzt P");
  EXPECT_EQ(plat::Message("Could not open {0}: back to {1}").Text("Gameplay").Text("Mainmenu").Shown(),
            "Gameplay ließ sich nicht öffnen: zurück zu Mainmenu")
      << "scene names are shown as they are";

  plat::Toast::Show(carrots, plat::Toast::kShort);
  EXPECT_EQ(plat::Toast::current(), "1500 more carrots needed");
  EXPECT_EQ(plat::Toast::shown(), "Noch 1.500 Karotten nötig");

  plat::UIText label;
  label.Say(plat::Message("Map {0} could not be loaded").Number(12));
  EXPECT_EQ(label.text, "Map 12 could not be loaded");
  EXPECT_EQ(label.Shown(), "Karte 12 konnte nicht geladen werden");
  label.SetText("Paused");
  EXPECT_EQ(label.Shown(), "Pause") << "a text set later replaces what was said";
  // No message is needed for this: a text that is only a number gets the language's grouping, so
  // 2048 becomes 2.048.
  label.SetText("2048");
  EXPECT_EQ(label.Shown(), "2.048");
}

// Every catalog holds exactly the template's messages, each translated, with
// the same placeholders, in letters the game's font has.
TEST(Catalog, EveryCatalogIsCompleteAndTheFontCoversIt) {
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  // A file that cannot be opened reads as an empty text, not as an error; the checks on the parsed
  // messages have to notice it.
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream b;
    b << in.rdbuf();
    return ParsePo(b.str());
  };
  const std::string dir = std::string(MD_SOURCE_ASSETS) + "/locale/";
  plat::PoFile pot = read(dir + "messages.pot");
  ASSERT_TRUE(pot.errors.empty()) << pot.errors.front();
  // Keeps an empty or cut-off template from letting the loops below pass with almost nothing to
  // compare.
  ASSERT_GT(pot.messages.size(), 50u);
  // Messages are compared by id alone, so one id under two contexts would count as a duplicate in
  // a catalog.
  std::set<std::string> ids;
  for (const auto& m : pot.messages) ids.insert(m.id);
  plat::Font* font = plat::AssetLibrary::Get().Load<plat::Font>("DejaVuSans-Bold");
  ASSERT_NE(font, nullptr);
  for (const auto& lang : Catalog::Languages()) {
    if (std::string(lang.code) == "en") continue;
    SCOPED_TRACE(lang.code);
    plat::PoFile po = read(dir + lang.code + ".po");
    EXPECT_TRUE(po.errors.empty()) << (po.errors.empty() ? "" : po.errors.front());
    EXPECT_EQ(po.language, lang.code);
    std::set<std::string> seen;
    for (const auto& m : po.messages) {
      EXPECT_TRUE(ids.count(m.id)) << "a message the game does not have: " << m.id;
      EXPECT_TRUE(seen.insert(m.id).second) << "twice: " << m.id;
      EXPECT_FALSE(m.str.empty()) << "untranslated: " << m.id;
      EXPECT_FALSE(m.fuzzy) << "fuzzy: " << m.id;
      EXPECT_EQ(plat::Placeholders(m.str), plat::Placeholders(m.id)) << m.id;
      // Compares only whether there is a line break at all, not how many: two lines may become
      // three, but not one.
      EXPECT_EQ(std::count(m.str.begin(), m.str.end(), '\n') > 0, std::count(m.id.begin(), m.id.end(), '\n') > 0)
          << "lines kept or joined as in English: " << m.id;
      const std::u32string missing = font->Missing(m.str);
      EXPECT_TRUE(missing.empty()) << "the font lacks " << missing.size() << " letters of: " << m.str;
    }
    // The loop above refuses ids the template lacks; this one finds those the catalog lacks, and
    // together they make the two sets equal.
    for (const std::string& id : ids) EXPECT_TRUE(seen.count(id)) << "missing: " << id;
  }
}

}  // namespace
