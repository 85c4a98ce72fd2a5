/*
 * Builds a text from an English pattern and typed parts, where the order of the calls gives the
 * index: the first part added fills {0}. English and Shown both end in Fill, which turns each part
 * into a string and leaves the insertion to FormatText.
 */
#include "platform/text/Message.h"

#include "platform/text/Catalog.h"
#include "platform/text/PoFile.h"

namespace plat {

Message& Message::Number(long long n) {
  parts_.push_back({Part::kNumber, n, {}});
  return *this;
}
Message& Message::Text(std::string shown) {
  parts_.push_back({Part::kText, 0, std::move(shown)});
  return *this;
}
Message& Message::Word(std::string english) {
  parts_.push_back({Part::kWord, 0, std::move(english)});
  return *this;
}

std::string Message::Fill(const std::string& pattern, bool shown) const {
  // FormatText is skipped here, so a "{{" in a pattern without parts stays two braces.
  if (parts_.empty()) return pattern;
  std::vector<std::string> args;
  args.reserve(parts_.size());
  for (const Part& p : parts_) {
    switch (p.kind) {
      case Part::kNumber: args.push_back(shown ? Catalog::Number(p.number) : std::to_string(p.number)); break;
      case Part::kText: args.push_back(p.text); break;
      case Part::kWord: args.push_back(shown ? Catalog::Translate(p.text) : p.text); break;
    }
  }
  return FormatText(pattern, args);
}

std::string Message::English() const { return Fill(pattern_, false); }

std::string Message::Shown() const {
  // Only a pattern without parts can be a bare number such as "1234", which Catalog::Shown puts
  // into the language's form.
  if (parts_.empty()) return Catalog::Shown(pattern_);
  return Fill(Catalog::Translate(pattern_), true);
}

bool Message::operator==(const Message& o) const {
  // Equality looks at the ingredients, not the result: Number(5) and Text("5") differ although
  // both read "5" in English.
  if (pattern_ != o.pattern_ || parts_.size() != o.parts_.size()) return false;
  for (size_t i = 0; i < parts_.size(); ++i)
    if (parts_[i].kind != o.parts_[i].kind || parts_[i].number != o.parts_[i].number ||
        parts_[i].text != o.parts_[i].text)
      return false;
  return true;
}

}  // namespace plat
