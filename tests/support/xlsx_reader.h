// Reading an .xlsx back in tests: its parts (libzip; the test binary links it), the
// cells of a sheet and the number formats of their styles.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace testing_support::xlsx {

// The parts of an .xlsx (a zip file) by name, read back with libzip.
inline std::map<std::string, std::string> unzip(const std::string& bytes) {
  std::map<std::string, std::string> parts;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* z = src != nullptr ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
  if (z == nullptr) {
    ADD_FAILURE() << "not a zip file: " << zip_error_strerror(&error);
    if (src != nullptr) {
      zip_source_free(src);
    }
    zip_error_fini(&error);
    return parts;
  }
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    std::string data(st.size, '\0');
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    parts[st.name] = std::move(data);
  }
  zip_close(z);
  zip_error_fini(&error);
  return parts;
}

// The cell elements of one row of sheet XML ("<c r="A3" .../c>" texts), by reference.
inline std::map<std::string, std::string> cells(const std::string& sheet) {
  std::map<std::string, std::string> out;
  const std::regex cell(R"re(<c r="([A-Z]+[0-9]+)"[^>]*?(/>|>.*?</c>))re");
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), cell);
       it != std::sregex_iterator(); ++it) {
    out[(*it)[1]] = (*it)[0];
  }
  return out;
}

// The style index of a cell, and the number format code of a style.
inline int style_of(const std::string& cell) {
  std::smatch m;
  return std::regex_search(cell, m, std::regex(R"re( s="([0-9]+)")re")) ? std::stoi(m[1]) : 0;
}

inline std::string format_of(const std::string& styles, int style) {
  std::smatch m;
  const std::string xfs = std::regex_search(styles, m, std::regex("<cellXfs[^>]*>(.*?)</cellXfs>"))
                              ? std::string(m[1])
                              : std::string();
  std::vector<int> ids;
  const std::regex xf(R"re(<xf numFmtId="([0-9]+)")re");
  for (auto it = std::sregex_iterator(xfs.begin(), xfs.end(), xf); it != std::sregex_iterator();
       ++it) {
    ids.push_back(std::stoi((*it)[1]));
  }
  if (style < 0 || static_cast<size_t>(style) >= ids.size()) {
    return "?";
  }
  const int id = ids[static_cast<size_t>(style)];
  if (id == 0) {
    return "General";
  }
  if (id == 49) {
    return "@";  // built in
  }
  const std::regex fmt("<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"([^\"]*)\"");
  return std::regex_search(styles, m, fmt) ? std::string(m[1]) : "builtin " + std::to_string(id);
}

inline std::string unescape(std::string s) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"&amp;", "&"},
                                 {"&quot;", "\""},
                                 {"&lt;", "<"},
                                 {"&gt;", ">"}}) {
    for (size_t at; (at = s.find(from)) != std::string::npos;) {
      s.replace(at, from.size(), to);
    }
  }
  return s;
}

}  // namespace testing_support::xlsx
