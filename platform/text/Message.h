#pragma once
#include <string>
#include <vector>

#include "platform/core/Words.h"

namespace plat {

// A text a player reads, made of an English pattern ("Finish map {0} to
// unlock map {1}") and its parts. It is kept in English (English(): what
// scripts, logs and tests read) and put into the player's language only when
// drawn (Shown()): the pattern through the catalog, numbers in the language's
// form, words that are messages of their own translated too. So one text
// follows a change of language, and a translator sees whole sentences.
class Message {
 public:
  Message() = default;
  // A plain text: translated whole when shown.
  Message(std::string english) : pattern_(std::move(english)) {}
  Message(const char* english) : pattern_(english ? english : "") {}

  // The next {N}: a number (1,234 / 1.234 / 1 234 as the language writes it).
  Message& Number(long long n);
  // The next {N}: a text shown as it is (a name, a key cap already made).
  Message& Text(std::string shown);
  // The next {N}: an English word or phrase that is a message of its own.
  Message& Word(std::string english);

  const std::string& pattern() const { return pattern_; }
  bool empty() const { return pattern_.empty(); }
  std::string English() const;
  std::string Shown() const;

  bool operator==(const Message& o) const;

 private:
  struct Part {
    enum Kind { kNumber, kText, kWord } kind;
    long long number;
    std::string text;
  };
  std::string Fill(const std::string& pattern, bool shown) const;
  std::string pattern_;
  std::vector<Part> parts_;
};

}  // namespace plat
