// The review tool: opens sample forms of the program's kinds over fixture data and
// saves a PNG of each into the build folder (review/ beside tests/, or the folder in
// INV_REVIEW_DIR), so that anyone can look at how the host draws every kind of form.
// Run: ctest -R Review, then open <build>/review/*.png.

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include "platform/qtui/control_views.h"
#include "platform/qtui/main_window.h"
#include "platform/qtui/message_window.h"
#include "platform/ui/browse.h"
#include "platform/ui/grid.h"
#include "platform/ui/menu.h"
#include "platform/ui/page_frame.h"
#include "tests/platform/qtui/qt_fixture.h"
#include "tests/support/review_picture.h"

namespace qtui_test {
namespace {

using core::Value;

using testing_support::review_dir;

// The date is dereferenced unchecked, so the parts must form a real calendar day.
core::Value day(int y, int m, int d) { return Value::date(*core::Date::from_ymd(y, m, d)); }

// Fills the tables that the sample forms are bound to and holds the steps for taking a picture.
// GoogleTest makes a new fixture object for each test, so the tables start afresh every time.
class ReviewTest : public QtUiTest {
 protected:
  // Only EXPECT checks are used here, since the ASSERT macros return from the function and cannot
  // stand in a constructor.
  ReviewTest() {
    ui::MemoryTable& raw = data_->add_table("raw", {{"tagnum", chars(18)},
                                                    {"loc", chars(10)},
                                                    {"descrip", chars(30)},
                                                    {"catagory", chars(10)},
                                                    {"onhand", numeric(10, 2)},
                                                    {"acost", numeric(12, 4)},
                                                    {"lastrcv", {core::ValueKind::kDate, 8, 0}},
                                                    {"roadinv", {core::ValueKind::kLogical, 1, 0}},
                                                    {"comments", chars(254)}});
    const struct {
      const char* tag;
      const char* loc;
      const char* desc;
      const char* cat;
      const char* qty;
      const char* cost;
    } items[] = {
        {"BOLT-0500-13", "MAIN", "Hex bolt 1/2-13 x 2 zinc", "HARDWARE", "240", "0.3850"},
        {"NUT-0500-13", "MAIN", "Hex nut 1/2-13 grade 5", "HARDWARE", "515", "0.0725"},
        {"FLT-OIL-51515", "NORTH", "Oil filter, heavy truck", "FILTERS", "36", "8.9900"},
        {"SIGN-R1-1-30", "SIGNSHOP", "Stop sign 30 in. HIP", "SIGNS", "12", "41.5000"},
        {"WIPER-22", "MAIN", "Wiper blade 22 in.", "PARTS", "48", "6.2500"},
        {"CULV-18-20", "YARD", "Culvert pipe 18 in. x 20 ft", "DRAINAGE", "7", "212.0000"},
        {"SALT-BULK", "DOME", "Road salt, bulk (ton)", "WINTER", "1840", "64.7500"},
    };
    for (const auto& it : items) {
      EXPECT_TRUE(raw.add_row({{"tagnum", text(it.tag)},
                               {"loc", text(it.loc)},
                               {"descrip", text(it.desc)},
                               {"catagory", text(it.cat)},
                               {"onhand", num(it.qty)},
                               {"acost", num(it.cost)},
                               {"lastrcv", day(2024, 2, 8)},
                               {"roadinv", Value::logical(true)},
                               {"comments", text("Reorder from the county bid list.\r\n"
                                                 "Check the bin label after each count.")}})
                      .ok());
    }
    // Bound controls show the table's current record, so going back to the first makes the entry
    // form show BOLT-0500-13 and not wherever the adding ended.
    EXPECT_TRUE(raw.go_to(1).ok());
    ui::MemoryTable& locs = data_->add_table("rinvloc", {{"loc", chars(10)}});
    // These cover every location used by the items above, so the combo box can find the current
    // item's value in its list.
    for (const char* l : {"MAIN", "NORTH", "SIGNSHOP", "YARD", "DOME"}) {
      EXPECT_TRUE(locs.add_row({{"loc", text(l)}}).ok());
    }
    ui::MemoryTable& parts = data_->add_table(
        "rawparts", {{"mfgname", chars(20)}, {"partnum", chars(20)}, {"listprc", numeric(10, 2)}});
    EXPECT_TRUE(parts
                    .add_row({{"mfgname", text("Midstate Fastener")},
                              {"partnum", text("11110124")},
                              {"listprc", num("0.41")}})
                    .ok());
    EXPECT_TRUE(parts
                    .add_row({{"mfgname", text("Tri-County Supply")},
                              {"partnum", text("1XA23")},
                              {"listprc", num("0.39")}})
                    .ok());
    EXPECT_TRUE(parts.go_to(1).ok());
  }

  // Saves `w` as <review>/<name>.png and checks the picture holds something.
  void save(QWidget& w, const QString& name) {
    const QString path = review_dir() + u'/' + name + QStringLiteral(".png");
    const QImage image = grab(w);
    // The picture is saved before it is checked, so a window that looks empty still leaves its PNG
    // to look at. Both checks are EXPECT, which lets the later pictures of a test be taken after a
    // failure.
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    EXPECT_GT(ink(image), 500) << name.toStdString() << " looks empty";
  }

  // Shows `form`, lets the window system put it up and saves it.
  void review(ui::Form& form, const QString& name) {
    host_->show(form);
    qtui::FormWindow& w = window(form);
    // Exposure arrives as an event after show() has returned. Waiting runs the event loop, so the
    // window is really up before it is grabbed.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    save(w, name);
  }
};

// The record button bar of the entry forms.
void button_bar(ui::Form& form, int top) {
  // The two arrays run in parallel and the loop's 9 is their length, so a new button needs an
  // entry in both and a higher count. In a caption, \\< stands before the access letter: "E\\<xit"
  // takes the x.
  const char* names[] = {"cmdtop",  "cmdprev",   "cmdnext",   "cmdend", "cmdadd",
                         "cmdedit", "cmddelete", "cmdbrowse", "cmdexit"};
  const char* captions[] = {"\\<Top",  "\\<Prev",   "\\<Next",   "\\<Last", "\\<Add",
                            "\\<Edit", "\\<Delete", "\\<Browse", "E\\<xit"};
  for (int i = 0; i < 9; ++i) {
    // A step of 74 and a width of 70 leave gaps of 4. The ninth button runs from 8 + 8 * 74 = 600
    // to 670, which still fits the entry form's width of 690.
    auto& b = form.add<ui::CommandButton>(names[i], {8 + i * 74, top, 70, 28});
    b.set_caption_with_key(captions[i]);
  }
}

TEST_F(ReviewTest, EntryFormWithPages) {
  ui::Form form(*rt_, "raww", data_);
  form.set_caption("RAWW");
  form.set_rect({20, 20, 690, 470});
  auto& title = form.add<ui::Label>("Label1", {8, 6, 400, 24});
  title.set_caption("Inventory Master File");
  auto& frame = form.add<ui::PageFrame>("qmframe1", {6, 34, 678, 384});
  ui::Page& item = frame.add_page("page1", "System Part ");
  ui::Page& parts = frame.add_page("page2", "Manufacturer Parts");
  // The builder stacks label and field pairs downwards from `top` and puts them on the first page.
  // It keeps the running position, which rows.top() gives back for controls placed by hand.
  ui::RowBuilder rows(form, {.left = 20, .top = 70, .label_width = 130}, &item);
  rows.field<ui::TextBox>("Inventory Item:", "tagnum1", 170).set_binding("raw.tagnum");
  auto& loc = rows.field<ui::ComboBox>("Location:", "loc1", 120);
  // Two tables work together here: rinvloc supplies the choices in the list, while raw holds the
  // value that is chosen.
  loc.set_row_source("rinvloc", "loc");
  loc.set_binding("raw.loc");
  rows.field<ui::TextBox>("Description:", "descrip1", 260).set_binding("raw.descrip");
  rows.field<ui::TextBox>("Category:", "catagory1", 120).set_binding("raw.catagory");
  auto& onhand = rows.field<ui::TextBox>("Quantity on Hand:", "onhand1", 110);
  // Each mask has as many decimals as its column, two for onhand and four for acost, so a unit
  // cost such as 0.3850 keeps its last digits.
  onhand.set_input_mask("9,999,999.99");
  onhand.set_binding("raw.onhand");
  auto& cost = rows.field<ui::TextBox>("Average Cost:", "acost1", 110);
  cost.set_input_mask("99,999.9999");
  cost.set_binding("raw.acost");
  rows.field<ui::DatePicker>("Last Received:", "lastrcv1", 110).set_binding("raw.lastrcv");
  // A check box carries its own caption and needs no label beside it, so it is placed by hand.
  // Taking the position from the builder keeps it under the rows when one is added.
  auto& road = form.add<ui::CheckBox>("roadinv1", {170, rows.top() + 2, 200, 22}, &item);
  road.set_caption("Road inventory item");
  road.set_binding("raw.roadinv");
  auto& memo_label = form.add<ui::Label>("comments_label", {420, 70, 200, 22}, &item);
  memo_label.set_caption("Comments:");
  form.add<ui::EditBox>("comments1", {420, 96, 240, 120}, &item).set_binding("raw.comments");
  // The grid belongs to the second page, so it is seen only in the second picture.
  auto& grid = form.add<ui::Grid>("grdparts", {20, 70, 640, 200}, &parts);
  grid.set_record_source("rawparts");
  grid.add_column("mfgname", "mfgname").set_header("Manufacturer");
  grid.add_column("partnum", "partnum").set_header("Part Number");
  grid.add_column("listprc", "listprc").set_header("List Price");
  // The column is looked up by name and dereferenced, so it must have been added first. The widths
  // sum to 450 of the grid's 640.
  grid.set_width(*grid.column("mfgname"), 200);
  grid.set_width(*grid.column("partnum"), 160);
  grid.set_width(*grid.column("listprc"), 90);
  button_bar(form, 428);
  review(form, QStringLiteral("raww"));
  // Pages count from 1, so 2 is "Manufacturer Parts". The window is already exposed from the first
  // picture and can be grabbed again at once.
  host_->input([&] { frame.activate_page(2); });
  save(window(form), QStringLiteral("raww_page2"));
}

TEST_F(ReviewTest, ReportSelectionForm) {
  // The ranges run from all blanks to all Z, at the widths of the tagnum and loc columns, 18 and
  // 10. The bindings below refer to these variables by bare name, without a table in front.
  data_->set_variable("btagnum", text(std::string(18, ' ')));
  data_->set_variable("etagnum", text(std::string(18, 'Z')));
  data_->set_variable("begloc", text(std::string(10, ' ')));
  data_->set_variable("endloc", text(std::string(10, 'Z')));
  data_->set_variable("whichsrt", num("1"));
  data_->set_variable("pdffilename", text("/home/garage/pdffiles/QMRRAW.pdf"));
  ui::Form form(*rt_, "selraw", data_);
  form.set_caption("Inventory Master File Report Selection");
  form.set_rect({20, 20, 560, 340});
  auto& title = form.add<ui::Label>("Label1", {8, 6, 400, 24});
  title.set_caption("Inventory Master File Reports");
  auto& from = form.add<ui::Label>("from", {150, 36, 100, 20});
  from.set_caption("From");
  auto& to = form.add<ui::Label>("to", {330, 36, 100, 20});
  to.set_caption("To");
  const struct {
    const char* caption;
    const char* begin;
    const char* end;
    int width;
  } criteria[] = {{"Inventory Item:", "btagnum", "etagnum", 170},
                  {"Location:", "begloc", "endloc", 110}};
  // Each criterion takes a row of 30, so the two stand at 60 and 90 and leave `top` at 120. The
  // report order then begins at 126.
  int top = 60;
  for (const auto& c : criteria) {
    // The text boxes use the variable's name as their own, so the label gets a suffix to keep the
    // names in the form distinct.
    auto& l = form.add<ui::Label>(std::string(c.begin) + "_label", {12, top, 130, 24});
    l.set_caption(c.caption);
    form.add<ui::TextBox>(c.begin, {150, top, c.width, 24}).set_binding(c.begin);
    form.add<ui::TextBox>(c.end, {330, top, c.width, 24}).set_binding(c.end);
    top += 30;
  }
  auto& sort_label = form.add<ui::Label>("sort_label", {12, top + 6, 130, 24});
  sort_label.set_caption("Report Order:");
  auto& sort = form.add<ui::OptionGroup>("whichsrt1", {150, top + 6, 220, 72});
  sort.set_options({"By Inventory Item", "By Location", "By Category"});
  sort.set_binding("whichsrt");
  auto& group = form.add<ui::ButtonGroup>("cmdopts", {400, 150, 140, 120});
  // Button positions are in the form's coordinates, not the group's: the first button has the same
  // corner as the group, 400, 150. The last one ends at 252, inside the group's lower edge at 270.
  group.add_button("cmdprint", "\\<Printer", {400, 150, 140, 30});
  group.add_button("cmdscreen", "\\<Screen", {400, 186, 140, 30});
  group.add_button("cmdexit", "E\\<xit", {400, 222, 140, 30});
  auto& pdf = form.add<ui::CommandButton>("Command3", {12, 260, 120, 28});
  pdf.set_caption_with_key("\\<Create File");
  auto& xls = form.add<ui::CommandButton>("XLSBUTTON", {140, 260, 130, 28});
  // Without the \\< mark this caption names no access letter.
  xls.set_caption_with_key("Create XLS File");
  auto& dir = form.add<ui::CommandButton>("cmdGetDir", {12, 296, 160, 28});
  dir.set_caption_with_key("\\<PDF File to be Created");
  auto& name = form.add<ui::TextBox>("pdffilename", {180, 298, 360, 24});
  name.set_max_length(60);
  name.set_binding("pdffilename");
  review(form, QStringLiteral("selraw"));
}

TEST_F(ReviewTest, BrowseWindow) {
  ui::BrowseOptions options;
  options.name = "brsraw";
  options.title = "Inventory Master File Browse";
  options.columns = {
      ui::BrowseColumn("tagnum", "Inventory Item", true), ui::BrowseColumn("loc", "Location", true),
      ui::BrowseColumn("descrip", "Description"), ui::BrowseColumn("onhand", "On Hand", true)};
  // The widths go by position in the list above: 0 is the item and 2 is the description, so
  // reordering the columns means changing these too.
  options.columns[0].width = 150;
  options.columns[2].width = 220;
  options.rect = {30, 30, 620, 260};
  // ui::browse holds the test until its window closes, so the picture and the closing key have to
  // come from this callback, set up beforehand. It answers false while the window is not yet there
  // and true once its work is done.
  Closer closer([&] {
    auto* browse = dynamic_cast<ui::BrowseWindow*>(rt_->active_form());
    if (browse == nullptr) return false;
    qtui::FormWindow* w = host_->window_of(*browse);
    if (w == nullptr || !QTest::qWaitForWindowExposed(w)) return false;
    // Moving off the first cell lets the picture show the current cell in the middle of the grid.
    host_->input([&] { browse->grid().move_to(3, 3); });
    save(*w, QStringLiteral("brsraw"));
    // Escape ends the browse and lets the call below return. It comes after the save because the
    // window is gone afterwards.
    QTest::keyClick(host_->widget_of(browse->grid()), Qt::Key_Escape);
    return true;
  });
  host_->input([&] { ui::browse(*rt_, *data_->table("raw"), options, data_); });
  // Shows that the callback ran to its end; otherwise the browse could have closed without any
  // picture.
  EXPECT_TRUE(closer.done());
}

TEST_F(ReviewTest, DatePickerWithItsCalendar) {
  data_->set_variable("popdate", day(2024, 2, 8));
  ui::Form form(*rt_, "getdate", data_);
  form.set_caption("Select Date");
  form.set_rect({40, 40, 260, 90});
  auto& l = form.add<ui::Label>("Label1", {12, 10, 200, 22});
  l.set_caption("Select Date");
  auto& d = form.add<ui::DatePicker>("olecontrol1", {12, 38, 140, 24});
  d.set_binding("popdate");
  review(form, QStringLiteral("getdate"));
  host_->input([&] { d.drop_down(); });
  // Casting to a reference throws if the host made another kind of widget, so a wrong view fails
  // here and not at a null pointer.
  auto& picker = dynamic_cast<qtui::DatePickerView&>(widget(d));
  ASSERT_TRUE(picker.popup_open());
  // The calendar drops down in a top-level window of its own, which a grab of the form would not
  // contain, so that window is saved separately.
  save(*picker.calendar()->window(), QStringLiteral("getdate_calendar"));
}

TEST_F(ReviewTest, ReceiptPdfPage) {
  const QString pdf_path = dir_.filePath(QStringLiteral("packing_slip.pdf"));
  {
    // The inner block matters: at its end the painter is destroyed first and then the writer,
    // which completes the file. The view below must not open it before that.
    QPdfWriter writer(pdf_path);
    QPainter p(&writer);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    // Positions are in the writer's device units, by default 1200 to the inch, so this text starts
    // half an inch across and an inch down.
    p.drawText(QPointF(600, 1200), QStringLiteral("Packing slip 4711 - Midstate Fastener"));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    p.drawText(QPointF(600, 2000), QStringLiteral("240  Hex bolt 1/2-13 x 2 zinc"));
  }
  ui::Form form(*rt_, "rrcp", data_);
  form.set_caption("RRCP");
  form.set_rect({20, 20, 560, 460});
  auto& frame = form.add<ui::PageFrame>("pgf", {6, 6, 548, 448});
  frame.add_page("page1", "Page1");
  ui::Page& page = frame.add_page("pdf", "PDF (DISPLAYED)");
  auto& find = form.add<ui::CommandButton>("cmdfind", {16, 40, 120, 28}, &page);
  find.set_caption("Find PDF File");
  auto& name = form.add<ui::TextBox>("pdffile1", {144, 42, 396, 24}, &page);
  name.set_max_length(80);
  EXPECT_TRUE(name.set_value(text(pdf_path.toStdString())).ok());
  auto& view = form.add<ui::DocumentView>("olebrowser", {16, 76, 524, 366}, &page);
  view.navigate(pdf_path.toStdString());
  // The steps of review() are spelled out because the page has to be switched, and the PDF drawn,
  // between showing the form and taking the picture.
  host_->show(form);
  host_->input([&] { frame.activate_page(2); });
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window(form)));
  auto& v = dynamic_cast<qtui::DocumentViewView&>(widget(view));
  // A build without a PDF view still gets its picture; only the checks on the drawn page are left
  // out. One page is expected because the writer never started a second.
  if (qtui::has_pdf_view()) {
    EXPECT_EQ(v.page_count(), 1);
    // The page is drawn by a worker; give it the chance before the picture.
    (void)QTest::qWaitFor([&] { return ink(grab(v), QRect(40, 40, 300, 60)) > 50; });
  }
  save(window(form), QStringLiteral("rrcp_pdf"));
}

TEST_F(ReviewTest, MainWindowMessagesAndBoxes) {
  auto menu = std::make_unique<ui::Menu>();
  for (const char* pad :
       {"File", "Edit", "Tools", "Go", "Window", "Favorites", "Master Files", "Transaction Files",
        "Automated Ordering/Receiving", "Reports", "Maintenance", "System", "Help"}) {
    ui::Pad& p = menu->add_pad(pad, pad);
    // The letter is simply the first of the caption, so some pads share one, such as File and
    // Favorites.
    p.set_access_letter(pad[0]);
    p.popup().add_bar("Feature");
  }
  // The runtime takes over ownership of the menu here, so `menu` is empty afterwards and the pads
  // must be filled before this line.
  rt_->set_menu(std::move(menu));
  qtui::MainWindow& main = host_->main_window();
  main.resize(1000, 420);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  rt_->set_status_text("Creates, opens, saves, prints files or quits");
  save(main, QStringLiteral("main_window"));

  // This message does not wait for a key, so its window can be saved straight after the call, with
  // no Closer. It is cleared before the message box so that the two do not mix.
  host_->input([&] { rt_->nowait_message("File Maintenance In Progress - Please Wait"); });
  save(host_->message_window(), QStringLiteral("wait_window"));
  rt_->clear_wait_window();

  // The message box blocks its caller just as the browse does. Until it is open there is no active
  // modal widget, the cast gives null and the callback asks for another try.
  Closer closer([&] {
    auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (mb == nullptr || !QTest::qWaitForWindowExposed(mb)) return false;
    save(*mb, QStringLiteral("message_box"));
    // Rejecting closes the box without choosing a button, which lets message_box return.
    mb->reject();
    return true;
  });
  ui::MessageBox box;
  box.text = "Would you like to add this record to the Inventory Master File?";
  box.title = "Item is not in the Inventory Master File";
  box.icon = ui::Icon::kQuestion;
  box.buttons = ui::Buttons::kYesNo;
  host_->input([&] { rt_->message_box(box); });
  EXPECT_TRUE(closer.done());
}

}  // namespace
}  // namespace qtui_test
