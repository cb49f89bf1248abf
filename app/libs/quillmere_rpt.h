// libs/quillmere: rptform, the base of dialogs and report selection forms, and the
// report source over a session that its outputs run on.
//
// rptform owns a session unless it is given its caller's (the record editors, browse
// selection screens and other dialogs that see the caller's records). Its outputs:
//   makepdf()  runs the layout ReportFileName over the selected alias into the PDF
//              named by the form's text box `pdffilename`, through the Renderer the
//              program set (set_renderer); creator = the variable cfcompany, subject
//              "Pdf Output". An empty name, or one in a folder that does not exist,
//              shows "Please Enter a Valid Name of the PDF to Create" (information
//              icon, title " "), moves the focus to the box and creates nothing.
//   xlsout1    the spreadsheet output: alias, layout file and workbook name, then
//              export(); a named workbook is saved and "Saved as " + name is shown.
// F10 and F11 reach popup() as requests 1 and 2; the default popup() does nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/env.h"
#include "platform/data/session.h"
#include "platform/report/layout.h"
#include "platform/report/renderer.h"
#include "platform/report/source.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "platform/ui/runtime.h"

namespace libs {

inline constexpr std::string_view kInvalidPdfName =
    "Please Enter a Valid Name of the PDF to Create";

// The rows of `alias` of `session` in its order and filter, for the report engine.
// One-to-many children are not offered. The session must outlive the source.
class SessionSource final : public report::ReportSource {
 public:
  SessionSource(data::Session& session, std::string alias);

  std::string alias() const override { return alias_; }
  std::optional<report::FieldInfo> field_info(std::string_view alias,
                                              std::string_view name) const override;
  core::Status first() override;
  bool eof() const override;
  core::Status next() override;
  bool has_children(std::string_view alias) const override;
  core::Status first_child(std::string_view alias) override;
  bool child_eof(std::string_view alias) const override;
  core::Status next_child(std::string_view alias) override;
  expr::EvalContext& context() override;
  data::ObjectRef object(std::string_view name) const override;

 private:
  data::Cursor* driving() const;

  data::Session& session_;
  std::string alias_;
};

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

class rptform : public ui::Form {
 public:
  // Owns a new session over `catalog` (which, with `vars`, must outlive the form).
  rptform(ui::Runtime& runtime, std::string name, table::Catalog& catalog,
          data::Variables* vars = nullptr);
  // Runs in the caller's `shared` session (which must outlive the form).
  rptform(ui::Runtime& runtime, std::string name, data::Session& shared);
  ~rptform() override;

  data::Session& session() { return *session_; }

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

  std::unique_ptr<data::Session> owned_;
  data::Session* session_;
  core::Env* env_ = nullptr;
  std::string layout_folder_;
  std::string temp_folder_;
  report::Renderer* renderer_ = nullptr;
  ui::Rect designed_rect_;
};

}  // namespace libs
