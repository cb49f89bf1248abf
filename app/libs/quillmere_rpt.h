// libs/quillmere: rptform, the base of dialogs and report selection forms.
//
// rptform owns a session unless it declares DataContext::kCaller (the record editors,
// browse selection screens and other dialogs that see the caller's records); its
// controls are bound through that session either way, and its outputs run over it
// (bind::SessionSource). Its outputs:
//   makepdf()  runs the layout ReportFileName over the selected alias into the PDF
//              named by the form's text box `pdffilename`, through the Renderer the
//              program set (set_renderer); creator = the variable cfcompany, subject
//              "Pdf Output". An empty name, or one in a folder that does not exist,
//              shows "Please Enter a Valid Name of the PDF to Create" (information
//              icon, title " "), moves the focus to the box and creates nothing.
//   xlsout1    the spreadsheet output: alias, layout file and workbook name, then
//              export(); a named workbook is saved and "Saved as " + name is shown.
// The pop-up keys (form::popup_request: F10 and F5, F11 and F6) reach popup() as
// requests 1 and 2 at once, whatever has the focus; the default popup() does nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/libs/form.h"
#include "platform/core/env.h"
#include "platform/data/session.h"
#include "platform/report/layout.h"
#include "platform/report/renderer.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "platform/ui/runtime.h"

namespace libs {

inline constexpr std::string_view kInvalidPdfName =
    "Please Enter a Valid Name of the PDF to Create";

class rptform;

// The spreadsheet output member of rptform.
struct XlsOutput {
  std::string alias;          // the data to export ("" = the form's selected alias)
  std::string layout;         // the layout's name, looked up in the form's layout folder
  std::string workbook_name;  // "" = left to the desktop's spreadsheet program, unsaved
  // Builds the workbook; failures of loading the layout and of report::export_workbook.
  core::Status export_workbook();

  rptform* form = nullptr;
};

class rptform : public form {
 public:
  rptform(Program& program, std::string name, DataContext context = DataContext::kOwn);
  ~rptform() override;

  // "Printer", "Screen", "PDF", "XLS" or "Exit": set by the form's buttons.
  std::string prtwhere;
  // The layout to run; "" until the form sets it.
  std::string ReportFileName;
  XlsOutput xlsout1;
  ui::Label* Label1 = nullptr;

  // Where layouts are found, the Env files are written through, the folder of
  // unsaved workbooks, and what draws PDF files (none: makepdf fails kUnsupported).
  void set_output(core::Env* env, std::string layout_folder, std::string temp_folder,
                  report::Renderer* renderer);

  // The PDF output; a refused name is not an error (OK, nothing created).
  virtual core::Status makepdf();

  core::Env* env() const { return env_; }
  const std::string& layout_folder() const { return layout_folder_; }
  const std::string& temp_folder() const { return temp_folder_; }

 protected:
  virtual void popup(int request) { (void)request; }
  // Remembers the designed size (the rectangle when the form loads).
  bool load() override;
  // Back to the designed size, not maximised, each time the form becomes active.
  void activate() override;
  void key_press(ui::KeyEvent& ev) override;

 private:
  void build();

  core::Env* env_ = nullptr;
  std::string layout_folder_;
  std::string temp_folder_;
  report::Renderer* renderer_ = nullptr;
  ui::Rect designed_rect_;
};

}  // namespace libs
