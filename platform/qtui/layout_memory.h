// LayoutMemory: what the host remembers between runs about the user's arrangement of
// windows, in one small ini file (QSettings, IniFormat):
//
//   [window]  <form name>\rect = x y width height (the normal, not maximised, frame),
//             <form name>\maximized = true/false
//   [grid]    <layout name>\columns = list of "position width column-name",
//             <layout name>\window = x y width height (browse windows)
//
// Form names are folded to lower case, so "RAWW" and "raww" share one entry. Grid
// layout names are kept as given (the runtime's LayoutStore, which browse windows read,
// tells names by case): a browse window's layout name, or "<form>.<grid>" in lower case
// for a grid on a form. A memory made with an empty path remembers nothing and finds
// nothing.
#pragma once

#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/grid.h"

class QSettings;

namespace qtui {

class LayoutMemory {
 public:
  struct Window {
    QRect rect;
    bool maximized = false;
  };

  explicit LayoutMemory(const QString& ini_path);
  ~LayoutMemory();
  LayoutMemory(const LayoutMemory&) = delete;
  LayoutMemory& operator=(const LayoutMemory&) = delete;

  bool enabled() const { return settings_ != nullptr; }

  // The window remembered for `form`, or none.
  std::optional<Window> window(std::string_view form) const;
  void put_window(std::string_view form, const Window& window);

  // The grid layout remembered under `name`, or none (also for an entry that does not
  // read back: a damaged entry is ignored, never half applied).
  std::optional<ui::GridLayout> grid(std::string_view name) const;
  void put_grid(std::string_view name, const ui::GridLayout& layout);
  // Every grid layout name remembered.
  std::vector<std::string> grid_names() const;

  // Writes what was put to the file now (it is also written when the memory goes).
  void sync();

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace qtui
