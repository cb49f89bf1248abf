// Positions and sizes of forms and controls, in logical pixels (the host scales them to
// the screen). The origin is the top left corner of the form's client area.
#pragma once

namespace ui {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour by its red, green and blue parts (0..255); white by default.
struct Rgb {
  int red = 255;
  int green = 255;
  int blue = 255;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace ui
