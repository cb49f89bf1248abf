/*
 * Keeps window rectangles and grid layouts as short texts in an ini file and parses them back
 * strictly. Each reader gives none when its main entry is missing or malformed, so callers fall
 * back to the arrangement they already have. The rectangle format is shared by windows and grid
 * windows through rect_text and parse_rect, which must change together.
 */
#include "platform/qtui/layout_memory.h"

#include <QSettings>
#include <QStringList>

#include "platform/ui/memory_data.h"

namespace qtui {

namespace {

QString latin1(std::string_view name) {
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString key_name(std::string_view name) { return latin1(ui::fold_name(name)); }

QString rect_text(const QRect& r) {
  return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

std::optional<QRect> parse_rect(const QString& text) {
  const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
  if (parts.size() != 4) return std::nullopt;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].toInt(&ok);
    if (!ok) return std::nullopt;
  }
  // An empty or negative size is refused too, since a window placed by it could not be seen.
  if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
  return QRect(v[0], v[1], v[2], v[3]);
}

}  // namespace

LayoutMemory::LayoutMemory(const QString& ini_path) {
  // With an empty path settings_ stays null, which every reader and writer below tests first.
  if (!ini_path.isEmpty()) settings_ = std::make_unique<QSettings>(ini_path, QSettings::IniFormat);
}

LayoutMemory::~LayoutMemory() = default;

std::optional<LayoutMemory::Window> LayoutMemory::window(std::string_view form) const {
  if (!settings_) return std::nullopt;
  const QString base = QStringLiteral("window/") + key_name(form);
  auto rect = parse_rect(settings_->value(base + QStringLiteral("/rect")).toString());
  if (!rect) return std::nullopt;
  return Window{*rect, settings_->value(base + QStringLiteral("/maximized")).toBool()};
}

void LayoutMemory::put_window(std::string_view form, const Window& window) {
  // isValid() is false for an empty rectangle, so nothing is stored that parse_rect would refuse
  // on the way back.
  if (!settings_ || !window.rect.isValid()) return;
  const QString base = QStringLiteral("window/") + key_name(form);
  settings_->setValue(base + QStringLiteral("/rect"), rect_text(window.rect));
  settings_->setValue(base + QStringLiteral("/maximized"), window.maximized);
}

std::optional<ui::GridLayout> LayoutMemory::grid(std::string_view name) const {
  if (!settings_) return std::nullopt;
  const QString base = QStringLiteral("grid/") + latin1(name);
  const QVariant columns = settings_->value(base + QStringLiteral("/columns"));
  if (!columns.isValid()) return std::nullopt;
  ui::GridLayout layout;
  // An ini file gives a list of one entry back as a plain string; toStringList() makes a list of
  // one from it again.
  for (const QString& entry : columns.toStringList()) {
    // Only the first two spaces separate, so a column name may hold spaces itself: "2 80 unit
    // price" gives first = 1 and second = 4, hence position 2, width 80 and the column "unit
    // price".
    const qsizetype first = entry.indexOf(u' ');
    const qsizetype second = first < 0 ? -1 : entry.indexOf(u' ', first + 1);
    if (second < 0) return std::nullopt;
    bool ok_position = false;
    bool ok_width = false;
    const int position = entry.left(first).toInt(&ok_position);
    const int width = entry.mid(first + 1, second - first - 1).toInt(&ok_width);
    const QByteArray column = entry.mid(second + 1).toLatin1();
    if (!ok_position || !ok_width || column.isEmpty() || width < 0) return std::nullopt;
    layout.columns.push_back({column.toStdString(), position, width});
  }
  const QVariant window = settings_->value(base + QStringLiteral("/window"));
  // The window is optional: when it is absent or does not parse, the columns are still returned
  // without it.
  if (window.isValid()) {
    if (auto r = parse_rect(window.toString())) {
      layout.window = ui::Rect{r->x(), r->y(), r->width(), r->height()};
    }
  }
  return layout;
}

void LayoutMemory::put_grid(std::string_view name, const ui::GridLayout& layout) {
  if (!settings_) return;
  const QString base = QStringLiteral("grid/") + latin1(name);
  QStringList columns;
  for (const ui::GridLayout::Entry& e : layout.columns) {
    columns << QStringLiteral("%1 %2 ").arg(e.position).arg(e.width) +
                   QString::fromLatin1(e.column.data(), static_cast<qsizetype>(e.column.size()));
  }
  settings_->setValue(base + QStringLiteral("/columns"), columns);
  if (layout.window) {
    const ui::Rect& r = *layout.window;
    settings_->setValue(base + QStringLiteral("/window"),
                        rect_text(QRect(r.left, r.top, r.width, r.height)));
  } else {
    // The old rectangle is removed, or the next read would pair it with the new columns.
    settings_->remove(base + QStringLiteral("/window"));
  }
}

std::vector<std::string> LayoutMemory::grid_names() const {
  std::vector<std::string> names;
  if (!settings_) return names;
  // The group must be closed again before returning, since keys used while it is open are taken as
  // lying under "grid/". The method can be const because only the object behind the pointer
  // changes.
  settings_->beginGroup(QStringLiteral("grid"));
  for (const QString& g : settings_->childGroups()) names.push_back(g.toLatin1().toStdString());
  settings_->endGroup();
  return names;
}

void LayoutMemory::sync() {
  if (settings_) settings_->sync();
}

}  // namespace qtui
