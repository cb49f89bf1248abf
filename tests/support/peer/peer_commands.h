// The command registry of the test peer: the second process of two-process tests.
//
// The peer reads one command per line on stdin ("lock /tmp/x/a.dbf 2147483646 1
// exclusive") and writes one reply line on stdout. Words are separated by blanks; a
// word holding blanks is written in double quotes (no escapes inside). A handler gets
// the words after the command name and returns the reply without a newline: "ok",
// "locked", a value, or "error <message>".
//
// Commands register themselves from any source file of tests/support/peer/:
//
//   INV_PEER_COMMAND("seek", [](const peer::Args& args) -> std::string { ... });
//
// Each file keeps its own state (open tables, sessions) in its own statics; the
// process ends with the "exit" command or at end of input.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/status.h"

namespace peer {

using Args = std::vector<std::string>;
using Handler = std::function<std::string(const Args&)>;

// Every registered command by name.
std::map<std::string, Handler>& commands();

// Registers a command at static-initialisation time; a duplicate name aborts the peer
// (a programming error in the test support).
struct CommandRegistration {
  CommandRegistration(const std::string& name, Handler handler);
};

#define INV_PEER_CONCAT_INNER(a, b) a##b
#define INV_PEER_CONCAT(a, b) INV_PEER_CONCAT_INNER(a, b)
// Variadic so that a lambda body may hold commas outside parentheses.
#define INV_PEER_COMMAND(name, ...)                                                      \
  static const ::peer::CommandRegistration INV_PEER_CONCAT(inv_peer_command_, __LINE__)( \
      name, __VA_ARGS__)

// Splits a command line into words (see above). Unbalanced quotes end the last word.
Args split_words(const std::string& line);

// "ok" for an ok status, "locked" for kLocked, "error <Code: message>" otherwise.
std::string reply(const core::Status& status);
// "error <message>", with newlines flattened so the reply stays one line.
std::string error(const std::string& message);
// "error usage: <usage>".
std::string usage(const std::string& usage_text);
// "error <path> is not open".
std::string not_open(const std::string& path);

// An unsigned number in decimal or 0x-hexadecimal; nullopt when malformed.
std::optional<uint64_t> parse_u64(const std::string& word);

}  // namespace peer
