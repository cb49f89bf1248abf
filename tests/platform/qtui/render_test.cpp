// Every control kind paints its model value, and paints again when the value changes.

#include <QCheckBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>

#include "platform/qtui/control_views.h"
#include "platform/qtui/grid_view.h"
#include "platform/ui/grid.h"
#include "platform/ui/page_frame.h"
#include "tests/platform/qtui/qt_fixture.h"

namespace qtui_test {
namespace {

using core::Value;

// One row of the table below. The test calls make before the form is shown, check while the first
// value still stands, and change last.
struct RenderCase {
  const char* name;
  // Makes the control on `form`, showing its first value.
  std::function<ui::Control&(ui::Form& form, QtUiTest& test)> make;
  QString shown;  // what it shows then ("*" = the model's value text, picture or source)
  // Gives the control its second value (as a program does).
  std::function<void(ui::Control& control)> change;
  QString shown_after;  // what it shows then
  // Further checks of the widget with the first value.
  std::function<void(QWidget& widget, ui::Control& control, QtUiTest& test)> check;
};

// The functions in the table are not members of the fixture, so they reach its protected members
// through these accessors.
class RenderTest : public QtUiTest, public ::testing::WithParamInterface<RenderCase> {
 public:
  QTemporaryDir& dir() { return dir_; }
  FakeDesktop& desktop() { return *desktop_; }
  std::shared_ptr<ui::MemoryData>& data() { return data_; }
};

std::string red_picture(QtUiTest& t) {
  // The cast holds because the test body passes itself as the QtUiTest, and it is a RenderTest.
  // The picture lands in the test's temporary directory and goes away with it.
  auto& self = static_cast<RenderTest&>(t);
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString path = self.dir().filePath(QStringLiteral("red.png"));
  image.save(path);
  return path.toStdString();
}

std::string small_pdf(QtUiTest& t) {
  auto& self = static_cast<RenderTest&>(t);
  const QString path = self.dir().filePath(QStringLiteral("receipt.pdf"));
  QPdfWriter writer(path);
  QPainter p(&writer);
  p.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
  p.drawText(QPointF(500, 1000), QStringLiteral("Packing slip 4711"));
  // Ends the painting while the writer is still alive, which completes the file. Nothing starts a
  // second page, so the DocumentView case can expect exactly one.
  p.end();
  return path.toStdString();
}

const RenderCase kCases[] = {
    {"Label",
     [](ui::Form& f, QtUiTest&) -> ui::Control& {
       auto& l = f.add<ui::Label>("label1", {8, 8, 160, 22});
       l.set_caption("Inventory Item:");
       return l;
     },
     "Inventory Item:", [](ui::Control& c) { c.set_caption("Location:"); }, "Location:", nullptr},
    {"MaskedTextBox",
     [](ui::Form& f, QtUiTest&) -> ui::Control& {
       auto& t = f.add<ui::TextBox>("phone1", {8, 8, 160, 24});
       // Twelve characters is just the length of a value with its dashes: 3 + 1 + 3 + 1 + 4.
       t.set_field_info(chars(12));
       t.set_input_mask("999-999-9999");
       EXPECT_TRUE(t.set_value(text("555-123-4567")).ok());
       return t;
     },
     "555-123-4567", [](ui::Control& c) { EXPECT_TRUE(c.set_value(text("800-555-0199")).ok()); },
     "800-555-0199", nullptr},
    {"NumberTextBoxBound",
     [](ui::Form& f, QtUiTest& t) -> ui::Control& {
       auto& data = static_cast<RenderTest&>(t).data();
       ui::MemoryTable& raw = data->add_table("raw", {{"acost", numeric(12, 3)}});
       EXPECT_TRUE(raw.add_row({{"acost", num("1234.5")}}).ok());
       auto& box = f.add<ui::TextBox>("acost1", {8, 8, 160, 24});
       // The mask is 13 characters wide and the text is right aligned in it: 1234.5 becomes
       // "1,234.500" (9 characters) after 4 blanks, and -12 becomes "-12.000" (7 characters) after
       // 6.
       box.set_input_mask("9,999,999.999");
       box.set_binding("raw.acost");
       return box;
     },
     "    1,234.500", [](ui::Control& c) { EXPECT_TRUE(c.set_value(num("-12")).ok()); },
     "      -12.000", nullptr},
    {"PasswordTextBox",
     [](ui::Form& f, QtUiTest&) -> ui::Control& {
       auto& t = f.add<ui::TextBox>("okpass", {8, 8, 160, 24});
       t.set_field_info(chars(10));
       t.set_password(true);
       // Only the characters before the trailing blanks are masked: SECRET gives six stars, and
       // the four blanks that fill the field to 10 stay blanks.
       EXPECT_TRUE(t.set_value(text("SECRET    ")).ok());
       return t;
     },
     "******    ", [](ui::Control& c) { EXPECT_TRUE(c.set_value(text("AB        ")).ok()); },
     "**        ", nullptr},
    {"Spinner",
     [](ui::Form& f, QtUiTest&) -> ui::Control& {
       auto& s = f.add<ui::Spinner>("copies", {8, 8, 90, 24});
       // A width of 3 with no decimals pads on the left, so 7 shows as two blanks and the digit,
       // and 12 as one blank and two digits.
       s.set_field_info(numeric(3, 0));
       EXPECT_TRUE(s.set_value(num("7")).ok());
       return s;
     },
     "  7", [](ui::Control& c) { EXPECT_TRUE(c.set_value(num("12")).ok()); }, " 12", nullptr},
    {"EditBox",
     [](ui::Form& f, QtUiTest&) -> ui::Control& {
       auto& e = f.add<ui::EditBox>("comments", {8, 8, 200, 60});
       // The value holds a carriage return and a line feed, but the view shows a single line feed
       // between the lines.
       EXPECT_TRUE(e.set_value(text("Bolts\r\nNuts")).ok());
       return e;
     },
     "Bolts\nNuts", [](ui::Control& c) { EXPECT_TRUE(c.set_value(text("Washers")).ok()); },
     "Washers", nullptr},
    {"CheckBox",
     [](ui::Form& f, QtUiTest&) -> ui::Control& {
       auto& c = f.add<ui::CheckBox>("road", {8, 8, 160, 22});
       c.set_caption("Road item");
       // The shown text is the caption before and after the change, so only the comparison of the
       // two painted images can notice that the tick has gone.
       EXPECT_TRUE(c.set_value(Value::logical(true)).ok());
       return c;
     },
     "Road item", [](ui::Control& c) { EXPECT_TRUE(c.set_value(Value::logical(false)).ok()); },
     "Road item",
     [](QWidget& w, ui::Control&, QtUiTest&) {
       EXPECT_TRUE(dynamic_cast<QCheckBox&>(w).isChecked());
     }},
    {"DropDownList",
     [](ui::Form& f, QtUiTest&) -> ui::Control& {
       auto& c = f.add<ui::ComboBox>("loc1", {8, 8, 140, 24});
       c.set_items({"MAIN", "NORTH"});
       // The second item is chosen on purpose: a list that merely showed its first entry would
       // fail.
       EXPECT_TRUE(c.set_value(text("NORTH")).ok());
       return c;
     },
     "NORTH", [](ui::Control& c) { EXPECT_TRUE(c.set_value(text("MAIN")).ok()); }, "MAIN", nullptr},
    {"OptionGroup",
     [](ui::Form& f, QtUiTest&) -> ui::Control& {
       auto& g = f.add<ui::OptionGroup>("cmdopts", {8, 8, 120, 80});
       g.set_options({"Printer", "Screen", "Exit"});
       // The value counts options from 1 while buttons() counts from 0, so value 2 is "Screen" at
       // index 1, and value 3 is "Exit".
       EXPECT_TRUE(g.set_value(num("2")).ok());
       return g;
     },
     "Screen", [](ui::Control& c) { EXPECT_TRUE(c.set_value(num("3")).ok()); }, "Exit",
     [](QWidget& w, ui::Control&, QtUiTest&) {
       auto& g = dynamic_cast<qtui::OptionGroupView&>(w);
       // The size must be asserted first, since the lines below index into the list; a failed
       // assertion leaves this function.
       ASSERT_EQ(g.buttons().size(), 3u);
       EXPECT_TRUE(g.buttons()[1]->isChecked());
       EXPECT_FALSE(g.buttons()[0]->isChecked());
     }},
    {"CommandButton",
     [](ui::Form& f, QtUiTest&) -> ui::Control& {
       auto& b = f.add<ui::CommandButton>("cmdexit", {8, 8, 90, 28});
       // The characters \< mark the next letter as the access key. They are gone from the shown
       // text "Exit", and the Qt button carries the same mark as an ampersand before the x.
       b.set_caption_with_key("E\\<xit");
       return b;
     },
     "Exit", [](ui::Control& c) { c.set_caption("Save"); }, "Save",
     [](QWidget& w, ui::Control&, QtUiTest&) {
       EXPECT_EQ(dynamic_cast<QPushButton&>(w).text(), QStringLiteral("E&xit"))
           << "the access key is underlined";
     }},
    {"PageFrame",
     [](ui::Form& f, QtUiTest&) -> ui::Control& {
       auto& frame = f.add<ui::PageFrame>("qmframe1", {4, 4, 300, 150});
       // Pages are numbered from 1 and the first is active without being asked for; the shown text
       // is the caption of the active page.
       frame.add_page("page1", "System Part");
       frame.add_page("page2", "Manufacturer Parts");
       return frame;
     },
     "System Part", [](ui::Control& c) { static_cast<ui::PageFrame&>(c).activate_page(2); },
     "Manufacturer Parts", nullptr},
    {"Image",
     [](ui::Form& f, QtUiTest& t) -> ui::Control& {
       auto& image = f.add<ui::Image>("imgFrontpic", {8, 8, 60, 40});
       image.set_stretch(true);
       image.set_picture(red_picture(t));
       return image;
     },
     "*", [](ui::Control& c) { static_cast<ui::Image&>(c).set_picture(""); }, "",
     [](QWidget& w, ui::Control&, QtUiTest&) {
       const QImage shot = QtUiTest::grab(w);
       // The picture is only 4 by 4 pixels and the control 60 by 40. The points (2, 2) and (57,
       // 37) lie 2 pixels in from opposite corners, so both can be red only if the picture was
       // stretched.
       EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::red)) << "stretched to the corners";
       EXPECT_EQ(shot.pixelColor(57, 37), QColor(Qt::red));
     }},
    {"DatePicker",
     [](ui::Form& f, QtUiTest&) -> ui::Control& {
       auto& d = f.add<ui::DatePicker>("rcvdate", {8, 8, 120, 24});
       // Day and month differ, so the expected 03/05/2024 also fixes the order as month first,
       // with both padded to two digits.
       EXPECT_TRUE(d.set_value(Value::date(*core::Date::from_ymd(2024, 3, 5))).ok());
       return d;
     },
     "03/05/2024",
     [](ui::Control& c) {
       EXPECT_TRUE(c.set_value(Value::date(*core::Date::from_ymd(2023, 12, 31))).ok());
     },
     "12/31/2023", nullptr},
    {"DocumentView",
     [](ui::Form& f, QtUiTest& t) -> ui::Control& {
       auto& d = f.add<ui::DocumentView>("pdfview", {8, 8, 240, 200});
       // The path lies in a temporary directory whose name differs from run to run, so the
       // expected text cannot be written in the table and is taken from the model.
       d.navigate(small_pdf(t));
       return d;
     },
     "*", [](ui::Control& c) { static_cast<ui::DocumentView&>(c).navigate("About:Blank"); },
     "About:Blank",
     [](QWidget& w, ui::Control&, QtUiTest&) {
       auto& v = dynamic_cast<qtui::DocumentViewView&>(w);
       // Without PDF support in the build no pages are loaded and the count is 0, while the shown
       // source is expected to be the same either way.
       EXPECT_EQ(v.page_count(), qtui::has_pdf_view() ? 1 : 0);
     }},
    {"BrowserView",
     [](ui::Form& f, QtUiTest&) -> ui::Control& {
       auto& b = f.add<ui::BrowserView>("map", {8, 8, 240, 120});
       b.navigate("/tmp/MiHtml.htm");
       return b;
     },
     "/tmp/MiHtml.htm",
     [](ui::Control& c) { static_cast<ui::BrowserView&>(c).navigate("About:Blank"); },
     "About:Blank",
     [](QWidget&, ui::Control&, QtUiTest& t) {
       auto& desktop = static_cast<RenderTest&>(t).desktop();
       // Exactly one address is expected because this check runs before the change navigates to
       // the blank page. The plain path must arrive at the desktop as a file URL.
       ASSERT_EQ(desktop.opened.size(), 1u) << "the page goes to the desktop's browser";
       EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(QStringLiteral("/tmp/MiHtml.htm")));
     }},
    {"Grid",
     [](ui::Form& f, QtUiTest& t) -> ui::Control& {
       auto& data = static_cast<RenderTest&>(t).data();
       ui::MemoryTable& raw =
           data->add_table("raw", {{"tagnum", chars(10)}, {"qty", numeric(8, 2)}});
       EXPECT_TRUE(raw.add_row({{"tagnum", text("BOLT-12")}, {"qty", num("5")}}).ok());
       EXPECT_TRUE(raw.add_row({{"tagnum", text("NUT-4")}, {"qty", num("12.5")}}).ok());
       // Makes the first row current, so the grid starts on BOLT-12 whatever row the additions
       // left current. The change then moves to row 2, column 1, which holds NUT-4.
       EXPECT_TRUE(raw.go_to(1).ok());
       auto& g = f.add<ui::Grid>("grid1", {4, 4, 300, 150});
       g.set_record_source("raw");
       g.add_column("tagnum", "tagnum").set_header("Item");
       g.add_column("qty", "qty").set_header("Quantity");
       return g;
     },
     "BOLT-12", [](ui::Control& c) { static_cast<ui::Grid&>(c).move_to(2, 1); }, "NUT-4",
     [](QWidget& w, ui::Control&, QtUiTest&) {
       auto& g = dynamic_cast<qtui::GridView&>(w);
       QAbstractItemModel* m = g.model();
       EXPECT_EQ(m->rowCount(), 2);
       EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Quantity"));
       // The Qt model counts from 0, so (1, 1) is the second row's quantity: 12.5 with two
       // decimals gives "12.50", without padding to the field's width of 8.
       EXPECT_EQ(m->data(m->index(1, 1)).toString(), QStringLiteral("12.50"));
     }},
};

// Supplies the expected text for cases marked "*". Pictures and documents are asked for their
// path, and other controls for their value text.
QString model_text(const ui::Control& c) {
  if (const auto* image = dynamic_cast<const ui::Image*>(&c)) {
    return QString::fromStdString(image->picture());
  }
  if (const auto* doc = dynamic_cast<const ui::DocumentView*>(&c)) {
    return QString::fromStdString(doc->source());
  }
  return QString::fromStdString(c.value_text());
}

// Checks the text and the pixels separately, first for the value set before the form was shown and
// then for the change. A view that updates its text but does not repaint passes the text check and
// fails on the image.
TEST_P(RenderTest, ShowsTheModelValueAndPaintsItsChange) {
  const RenderCase& c = GetParam();
  ui::Form form(*rt_, "f", data_);
  form.set_rect({0, 0, 320, 220});
  ui::Control& control = c.make(form, *this);
  host_->show(form);
  qtui::ControlView& v = view(control);
  QWidget& w = widget(control);
  ASSERT_TRUE(w.isVisible());
  EXPECT_EQ(v.shown_text(), c.shown == "*" ? model_text(control) : c.shown);
  const QImage before = grab(w);
  // The window's background colour is passed in because the default, the widget's own top left
  // pixel, would find no ink in a widget filled with one colour, such as the stretched red
  // picture.
  EXPECT_GT(ink(before, QRect(), window(form).palette().color(QPalette::Window)), 0)
      << "the widget draws something";
  if (c.check) c.check(w, control, *this);

  // The change goes through the host's input(), as a program's handler would, and not by touching
  // the widget.
  host_->input([&] { c.change(control); });
  EXPECT_EQ(v.shown_text(), c.shown_after);
  EXPECT_NE(grab(w), before) << "the new value is painted";
  // Errors the host reports through its on_error callback gather here, so a failure that left the
  // picture intact still fails the case.
  EXPECT_TRUE(errors_.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, RenderTest, ::testing::ValuesIn(kCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// Both text boxes have the same rectangle, so only the active page decides which one is visible.
// The tab is clicked in the widget and the result read from the model, which tests the path from
// Qt back to the form.
TEST_F(QtUiTest, ControlsOfAnInactivePageAreHiddenAndComeBackWithIt) {
  ui::Form form(*rt_, "raww", data_);
  auto& frame = form.add<ui::PageFrame>("qmframe1", {4, 4, 300, 200});
  ui::Page& item = frame.add_page("page1", "Item");
  ui::Page& parts = frame.add_page("page2", "Parts");
  auto& tag = form.add<ui::TextBox>("tagnum1", {20, 40, 100, 24}, &item);
  auto& part = form.add<ui::TextBox>("partnum", {20, 40, 100, 24}, &parts);
  host_->show(form);
  EXPECT_TRUE(widget(tag).isVisible());
  EXPECT_FALSE(widget(part).isVisible());
  auto& tabs = *dynamic_cast<qtui::PageFrameView&>(widget(frame)).tabs();
  // Tab index 1 is the second tab, which the model calls page 2.
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(1).center());
  EXPECT_EQ(frame.active_page(), 2) << "a tab click is the model's page switch";
  EXPECT_FALSE(widget(tag).isVisible());
  EXPECT_TRUE(widget(part).isVisible());
  // The page switch also moves the focus to the text box on the page that came up.
  EXPECT_EQ(form.focused(), &part);
}

}  // namespace
}  // namespace qtui_test
