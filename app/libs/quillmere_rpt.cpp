/*
 * Runs report layouts over the form's session and sends the result to a PDF or a workbook. The
 * constructor points the outputs at the program's file system, temporary folder and renderer, and
 * set_output() can replace them before an output runs. makepdf() and export_workbook() both get
 * their layout from layout() and read their rows through a SessionSource, and the first failure
 * ends the run.
 */
#include "app/libs/quillmere_rpt.h"

#include <utility>

#include "app/libs/messages.h"
#include "app/libs/quillmere.h"
#include "app/libs/reports.h"
#include "platform/bind/session_source.h"
#include "platform/report/engine.h"
#include "platform/report/workbook.h"

namespace libs {

// --- XlsOutput -------------------------------------------------------------------

core::Status XlsOutput::export_workbook() {
  if (form == nullptr || form->env() == nullptr) {
    return core::Status::Unsupported("the spreadsheet output has no file system");
  }
  const std::string source_alias = alias.empty() ? form->session().selected_alias() : alias;
  INV_ASSIGN_OR_RETURN(const report::Layout loaded, form->layout(layout));
  bind::SessionSource source(form->session(), source_alias);
  return report::export_workbook(form->runtime().host(), *form->env(), loaded, source,
                                 std::string(core::trim(workbook_name)), form->temp_folder())
      .status();
}

// --- rptform ---------------------------------------------------------------------

rptform::rptform(Program& program, std::string name, DataContext context)
    : form(program, std::move(name), context) {
  set_output(&program.env(), "", program.temp_folder(), program.renderer());
  build();
}

core::Result<report::Layout> rptform::layout(std::string_view name) const {
  const std::string_view wanted = core::trim(name);
  // The constructor leaves the folder empty, so layouts come from module_layout() until
  // set_output() names a folder.
  if (layout_folder_.empty()) {
    return module_layout(program(), wanted);
  }
  if (env_ == nullptr) {
    return core::Status::Unsupported("no file system is set for " + this->name());
  }
  return report::load_layout(*env_, layout_folder_, wanted);
}

bool rptform::load() {
  designed_rect_ = rect();
  return true;
}

void rptform::activate() {
  // The maximised state has to go first, so that the rectangle set next applies to a normal
  // window.
  set_window_state(ui::WindowState::kNormal);
  set_rect(designed_rect_);
}

void rptform::build() {
  xlsout1.form = this;
  Label1 = &add<ui::Label>("Label1", ui::Rect{8, 4, 600, 24});
  Label1->set_caption("Report Selection");
}

rptform::~rptform() = default;

void rptform::set_output(core::Env* env, std::string layout_folder, std::string temp_folder,
                         report::Renderer* renderer) {
  env_ = env;
  layout_folder_ = std::move(layout_folder);
  temp_folder_ = std::move(temp_folder);
  renderer_ = renderer;
}

void rptform::key_press(ui::KeyEvent& ev) {
  if (const int request = popup_request(ev.key)) {
    ev.handled = true;
    popup(request);
  }
}

core::Status rptform::makepdf() {
  ui::Control* box = find("pdffilename");
  std::string name;
  if (box != nullptr && box->value().kind() == core::ValueKind::kText) {
    name = std::string(core::trim(box->value().as_text()));
  }
  // The folder is what precedes the last slash: for out/a.pdf it is out, which must exist. A bare
  // a.pdf, or /a.pdf with its slash at 0, needs no check.
  const size_t slash = name.find_last_of('/');
  const bool folder_ok = slash == std::string::npos || slash == 0 ||
                         (env_ != nullptr && env_->is_dir(name.substr(0, slash)));
  // With no file system set, a name with a folder is refused here with the message and OK, before
  // the Unsupported test below.
  if (name.empty() || !folder_ok) {
    info_box(runtime(), std::string(kInvalidPdfName), " ");
    if (box != nullptr) {
      set_focus(*box);
    }
    return core::Status::Ok();
  }
  if (renderer_ == nullptr || env_ == nullptr) {
    return core::Status::Unsupported("no PDF writer is set for " + this->name());
  }
  INV_ASSIGN_OR_RETURN(const report::Layout loaded, layout(ReportFileName));
  bind::SessionSource source(session(), session().selected_alias());
  // The report is run in full before the PDF is written, so a failing layout or source leaves no
  // new file.
  INV_ASSIGN_OR_RETURN(const report::Document doc, report::run_report(loaded, source));
  INV_RETURN_IF_ERROR(renderer_->write_pdf(doc, name, pdf_settings(session().variables())));
  return runtime().host().open_in_viewer(name);
}

}  // namespace libs
