/*
 * Parses gettext catalogs line by line and handles the numbered placeholders of patterns. ParsePo
 * collects the fields of one message in a Pending record, and flush files it at a blank line, a
 * flag line, a keyword that begins the next message, or the end of the text. A fault is logged at
 * once and marks the record bad, so flush drops it and parsing continues. FormatText and
 * Placeholders work on any text and share no state with the parser.
 */
#include "platform/text/PoFile.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace plat {
namespace {

// A quoted string with C escapes, starting at s[i] == '"'. Moves i past it.
std::optional<std::string> Quoted(std::string_view s, size_t& i, std::string& why) {
  if (i >= s.size() || s[i] != '"') {
    why = "a quoted string expected";
    return std::nullopt;
  }
  std::string out;
  for (++i; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      // Leaves i just behind the closing quote, so callers find trailing text by comparing i with
      // the line's length.
      ++i;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so it ends as an unclosed string.
    if (++i >= s.size()) break;
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default:
        why = std::string("unknown escape \\") + s[i];
        return std::nullopt;
    }
  }
  why = "the string is not closed on its line";
  return std::nullopt;
}

// Dropping '\r' at the end lets files with CRLF line ends parse like the others. The result is a
// view into the caller's text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// `into` points into this record's own `m`, so a copy made while it is set would still write to
// the original.
struct Pending {
  PoMessage m;
  std::string* into = nullptr;  // the field a continuation line extends
  bool hasId = false, hasStr = false, bad = false;
  int start = 0;
};

}  // namespace

PoFile ParsePo(std::string_view text) {
  PoFile file;
  Pending p;
  bool nextFuzzy = false;
  auto fault = [&](int line, const std::string& why) { file.errors.push_back("line " + std::to_string(line) + ": " + why); };
  auto flush = [&]() {
    // A record with only a context, or with nothing at all, is dropped without a fault, so
    // repeated blank lines do no harm.
    if (!p.bad && (p.hasId || p.hasStr)) {
      if (!p.hasId || !p.hasStr) {
        fault(p.start, p.hasId ? "msgid without msgstr" : "msgstr without msgid");
      } else if (p.m.id.empty() && p.m.context.empty()) {
        // The header: "Language: de\n" among its lines.
        size_t at = p.m.str.find("Language:");
        if (at != std::string::npos) {
          size_t end = p.m.str.find('\n', at);
          // 9 is the length of "Language:". For "Language: de\n" at 0 the line ends at 12, so
          // three characters are taken and trimmed to "de".
          file.language = std::string(Trim(std::string_view(p.m.str).substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 9)));
        }
      } else {
        file.messages.push_back(p.m);
      }
    }
    // This also clears `into`, so a quoted line after a blank one continues nothing.
    p = Pending{};
  };

  int lineNo = 0;
  size_t pos = 0;
  // The bound includes text.size(), so a text ending in a newline gets one last empty line; pos is
  // set past the end to stop.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = Trim(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    if (lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // a byte-order mark
    if (line.empty()) {
      flush();
      continue;
    }
    if (line[0] == '#') {
      if (line.substr(0, 2) == "#,") {
        // Flags stand before the message they describe, so a message already begun is finished
        // first. The flag then waits in nextFuzzy for the coming msgid.
        if (p.hasId || p.hasStr) flush();
        nextFuzzy = line.find("fuzzy") != std::string_view::npos;
      }
      continue;
    }
    if (line[0] == '"') {
      if (!p.into) {
        fault(lineNo, "a string that continues nothing");
        p.bad = true;
        continue;
      }
      size_t i = 0;
      std::string why;
      auto s = Quoted(line, i, why);
      if (!s || i != line.size()) {
        fault(lineNo, s ? "text after the string" : why);
        p.bad = true;
        continue;
      }
      *p.into += *s;
      continue;
    }
    size_t sp = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, sp);
    std::string_view rest = sp == std::string_view::npos ? std::string_view{} : Trim(line.substr(sp));
    // A msgctxt or msgid after a complete message starts the next one.
    if (word == "msgctxt" && (p.hasId || p.hasStr || !p.m.context.empty())) flush();
    // A context alone does not flush here, or a msgctxt would be parted from its own msgid.
    if (word == "msgid" && (p.hasId || p.hasStr)) flush();
    std::string* field = nullptr;
    if (word == "msgctxt") {
      field = &p.m.context;
      p.start = lineNo;
    } else if (word == "msgid") {
      field = &p.m.id;
      p.hasId = true;
      p.m.line = lineNo;
      // After a msgctxt, start already holds that earlier line and keeps it.
      if (!p.start) p.start = lineNo;
      p.m.fuzzy = nextFuzzy;
      nextFuzzy = false;
    } else if (word == "msgstr") {
      field = &p.m.str;
      if (p.hasStr) {
        fault(lineNo, "a second msgstr");
        p.bad = true;
      }
      p.hasStr = true;
      if (!p.start) p.start = lineNo;
    } else if (word == "msgid_plural" || word.substr(0, 7) == "msgstr[") {
      fault(lineNo, "plural forms are not used here");
      p.bad = true;
      // With no field to extend, continuation lines below are reported too instead of being added
      // to the previous field.
      p.into = nullptr;
      continue;
    } else {
      fault(lineNo, "unknown keyword '" + std::string(word) + "'");
      p.bad = true;
      p.into = nullptr;
      continue;
    }
    size_t i = 0;
    std::string why;
    auto s = Quoted(rest, i, why);
    if (!s || i != rest.size()) {
      fault(lineNo, s ? "text after the string" : why);
      p.bad = true;
      p.into = nullptr;
      continue;
    }
    *field = *s;
    // Quoted lines that follow are appended to this field until another keyword or a flush.
    p.into = field;
  }
  flush();
  return file;
}

std::string FormatText(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // "{{0}" comes out as "{0}": both braces are consumed, so the digit after them is plain text.
    if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    if (c == '{') {
      size_t j = i + 1;
      // At most three digits are read, which keeps n at 999 or below; "{1234}" finds no brace
      // after them and is copied as written.
      size_t n = 0;
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && j - i < 4) n = n * 10 + size_t(pattern[j++] - '0');
      if (j > i + 1 && j < pattern.size() && pattern[j] == '}' && n < args.size()) {
        // The argument is not scanned again, so a "{1}" inside it stays as text.
        out += args[n];
        i = j;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::vector<std::string> Placeholders(std::string_view text) {
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    if (i + 1 < text.size() && text[i + 1] == '{') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < text.size() && std::isalnum(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i + 1 && j < text.size() && text[j] == '}') found.emplace_back(text.substr(i, j - i + 1));
  }
  // Sorting lets a translation that reorders its placeholders compare equal, and repeats are kept,
  // so their number counts too.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace plat
