// libs/embedded: the text files the build embeds in the program (inv_embed_texts in
// app/CMakeLists.txt): the table structures of app/schema, the layouts of app/reports.
#pragma once

namespace libs {

struct EmbeddedFile {
  const char* name;  // the file's name, "raw.json"
  const char* text;
};

}  // namespace libs
