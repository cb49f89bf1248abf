// The test peer's line loop: one command per line in, one reply per line out.
#include <iostream>
#include <string>

#include "tests/support/peer/peer_commands.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    // The handler gets the words after the command name, so "table.close a.dbf" passes only
    // "a.dbf".
    const peer::Args words = peer::split_words(line);
    std::string answer;
    bool quit = false;
    if (words.empty()) {
      answer = peer::error("empty command");
    } else if (words[0] == "exit") {
      answer = "ok";
      quit = true;
    } else {
      const auto it = peer::commands().find(words[0]);
      if (it == peer::commands().end()) {
        answer = peer::error("unknown command " + words[0]);
      } else {
        answer = it->second(peer::Args(words.begin() + 1, words.end()));
      }
    }
    // The flush sends each reply at once; a caller blocked on the pipe would otherwise wait for
    // text still in the buffer. "exit" is answered too, before the loop ends.
    std::cout << answer << '\n' << std::flush;
    if (quit) {
      break;
    }
  }
  return 0;
}
