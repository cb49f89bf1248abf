/*
 * Keeps the map from command name to handler and the helpers that handlers share. Registration
 * objects fill the map during static initialisation; a command line is then split into words, and
 * a handler's outcome is turned into a single reply line.
 */
#include "tests/support/peer/peer_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace peer {

// A local static is built on first use, so registrations in other source files can run in any
// order.
std::map<std::string, Handler>& commands() {
  static std::map<std::string, Handler> registry;
  return registry;
}

CommandRegistration::CommandRegistration(const std::string& name, Handler handler) {
  if (!commands().emplace(name, std::move(handler)).second) {
    std::fprintf(stderr, "test peer: command \"%s\" registered twice\n", name.c_str());
    std::abort();
  }
}

Args split_words(const std::string& line) {
  Args words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string word;
    // A quote counts only at the start of a word: "a b" c gives the words a b and c, and "" gives
    // an empty word.
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      word = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      i = close == std::string::npos ? line.size() : close + 1;
    } else {
      const size_t end = line.find_first_of(" \t\r", i);
      word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? line.size() : end;
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string error(const std::string& message) {
  std::string flat = message;
  for (char& c : flat) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return "error " + flat;
}

std::string reply(const core::Status& status) {
  if (status.ok()) {
    return "ok";
  }
  if (status.is(core::StatusCode::kLocked)) {
    return "locked";
  }
  return error(status.to_string());
}

std::string usage(const std::string& usage_text) { return error("usage: " + usage_text); }

std::string not_open(const std::string& path) { return error(path + " is not open"); }

std::optional<uint64_t> parse_u64(const std::string& word) {
  // strtoull would accept a sign and wrap -1 to the largest value, so signs are refused first.
  if (word.empty() || word[0] == '-' || word[0] == '+' || word[0] == ' ') {
    return std::nullopt;
  }
  // strtoull sets errno on overflow but never clears it, so an old error must be reset.
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose: 0x10 is 16 and 010 is 8.
  const unsigned long long value = std::strtoull(word.c_str(), &end, 0);
  if (errno != 0 || end == word.c_str() || *end != '\0') {
    return std::nullopt;
  }
  return static_cast<uint64_t>(value);
}

}  // namespace peer
