#include "app/libs/quillmere_rpt.h"

#include <utility>

#include "app/libs/quillmere.h"
#include "platform/report/engine.h"
#include "platform/report/workbook.h"

namespace libs {

// --- SessionSource ---------------------------------------------------------------

SessionSource::SessionSource(data::Session& session, std::string alias)
    : session_(session), alias_(std::move(alias)) {}

data::Cursor* SessionSource::driving() const { return session_.find(alias_); }

std::optional<report::FieldInfo> SessionSource::field_info(std::string_view alias,
                                                           std::string_view name) const {
  data::Cursor* c = alias.empty() ? driving() : session_.find(alias);
  if (c == nullptr) {
    return std::nullopt;
  }
  const std::optional<size_t> index = c->field_index(name);
  if (!index) {
    return std::nullopt;
  }
  const table::Field& f = c->table().fields()[*index];
  return report::FieldInfo{f.name, f.type, f.width, f.decimals};
}

core::Status SessionSource::first() {
  data::Cursor* c = driving();
  if (c == nullptr) {
    return core::Status::NotFound("Alias '" + alias_ + "' is not found");
  }
  INV_RETURN_IF_ERROR(session_.select(alias_));
  return c->top();
}

bool SessionSource::eof() const {
  data::Cursor* c = driving();
  return c == nullptr || !c->on_record();
}

core::Status SessionSource::next() {
  data::Cursor* c = driving();
  if (c == nullptr) {
    return core::Status::NotFound("Alias '" + alias_ + "' is not found");
  }
  return c->skip(1);
}

bool SessionSource::has_children(std::string_view alias) const {
  (void)alias;
  return false;
}

core::Status SessionSource::first_child(std::string_view alias) {
  return core::Status::NotFound("Alias '" + std::string(alias) +
                                "' has no one-to-many relation to " + alias_);
}

bool SessionSource::child_eof(std::string_view alias) const {
  (void)alias;
  return true;
}

core::Status SessionSource::next_child(std::string_view alias) { return first_child(alias); }

expr::EvalContext& SessionSource::context() { return session_.context(); }

data::ObjectRef SessionSource::object(std::string_view name) const {
  data::Variables* vars = session_.variables();
  if (vars == nullptr || !vars->holds_object(name)) {
    return {};
  }
  auto o = vars->get_object(name);
  return o.ok() ? *o : data::ObjectRef{};
}

// --- XlsOutput -------------------------------------------------------------------

core::Status XlsOutput::export_workbook() {
  if (form == nullptr || form->env() == nullptr) {
    return core::Status::Unsupported("the spreadsheet output has no file system");
  }
  const std::string source_alias = alias.empty() ? form->session().selected_alias() : alias;
  INV_ASSIGN_OR_RETURN(const report::Layout loaded,
                       report::load_layout(*form->env(), form->layout_folder(),
                                           core::trim(layout)));
  SessionSource source(form->session(), source_alias);
  return report::export_workbook(form->runtime().host(), *form->env(), loaded, source,
                                 std::string(core::trim(workbook_name)), form->temp_folder())
      .status();
}

// --- rptform ---------------------------------------------------------------------

rptform::rptform(ui::Runtime& runtime, std::string name, table::Catalog& catalog,
                 data::Variables* vars)
    : ui::Form(runtime, std::move(name)),
      owned_(std::make_unique<data::Session>(catalog, vars)),
      session_(owned_.get()) {
  build();
}

rptform::rptform(ui::Runtime& runtime, std::string name, data::Session& shared)
    : ui::Form(runtime, std::move(name)), session_(&shared) {
  build();
}

bool rptform::load() {
  designed_rect_ = rect();
  return true;
}

void rptform::activate() {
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
  const size_t slash = name.find_last_of('/');
  const bool folder_ok = slash == std::string::npos || slash == 0 ||
                         (env_ != nullptr && env_->is_dir(name.substr(0, slash)));
  if (name.empty() || !folder_ok) {
    ui::MessageBox refused;
    refused.text = std::string(kInvalidPdfName);
    refused.title = " ";
    refused.icon = ui::Icon::kInformation;
    runtime().message_box(refused);
    if (box != nullptr) {
      set_focus(*box);
    }
    return core::Status::Ok();
  }
  if (renderer_ == nullptr || env_ == nullptr) {
    return core::Status::Unsupported("no PDF writer is set for " + this->name());
  }
  INV_ASSIGN_OR_RETURN(const report::Layout layout,
                       report::load_layout(*env_, layout_folder_, core::trim(ReportFileName)));
  SessionSource source(*session_, session_->selected_alias());
  INV_ASSIGN_OR_RETURN(const report::Document doc, report::run_report(layout, source));
  report::PdfSettings settings;
  if (session_->variables() != nullptr) {
    auto company = session_->variables()->get("cfcompany");
    if (company.ok() && company->kind() == core::ValueKind::kText) {
      settings.creator = company->as_text();
    }
  }
  settings.subject = "Pdf Output";
  INV_RETURN_IF_ERROR(renderer_->write_pdf(doc, name, settings));
  return runtime().host().open_in_viewer(name);
}

}  // namespace libs
