#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// One message of a gettext catalog: its context (msgctxt, may be empty), the
// source text (msgid) and its translation (msgstr; empty: not translated).
struct PoMessage {
  std::string context;
  std::string id;
  std::string str;
  bool fuzzy = false;  // "#, fuzzy": a translator's guess, not to be shown
  int line = 0;        // of its msgid, for messages
};

// A gettext .po file as read: the messages in file order (the header, the
// message with an empty msgid, is taken apart into `language`), and a line
// per fault ("line 12: ..."). A faulty message is left out; the rest stand.
// Plural forms are not used by the game and are refused as faults.
struct PoFile {
  std::string language;  // the header's "Language:"
  std::vector<PoMessage> messages;
  std::vector<std::string> errors;
};

PoFile ParsePo(std::string_view text);

// "{0}", "{1}"... in `pattern` replaced by the arguments; "{{" is a brace.
// An index without an argument stays as written.
std::string FormatText(std::string_view pattern, const std::vector<std::string>& args);
// The placeholders a text holds, sorted ("{0}", "{Jump}"), for catalog checks.
std::vector<std::string> Placeholders(std::string_view text);

}  // namespace plat
