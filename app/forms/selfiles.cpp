#include "app/forms/selfiles.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/quillmere.h"
#include "app/temp/hvljv9_app.h"
#include "platform/core/path.h"
#include "platform/expr/filter.h"
#include "platform/expr/printer.h"
#include "platform/report/engine.h"

namespace forms {

namespace {

constexpr const char* kAlias = "filestat";
constexpr size_t kPdfNameWidth = 120;

const ModuleEntry* find_entry(std::string_view entry) {
  const std::string_view wanted = core::trim_right(entry);
  for (const ModuleEntry& m : kModules) {
    if (m.entry == wanted) {
      return &m;
    }
  }
  return nullptr;
}

}  // namespace

core::Result<std::string> module_filter(std::string_view entry) {
  const ModuleEntry* m = find_entry(entry);
  if (m == nullptr) {
    return core::Status::NotFound("No module \"" + std::string(entry) + "\" in the table list");
  }
  const bool all = m->flag.empty();
  const expr::NodePtr field = expr::filter::field("", all ? "skipit" : m->flag);
  INV_ASSIGN_OR_RETURN(const expr::NodePtr filter,
                       expr::filter::compare(*field, all ? expr::BinaryOp::kNe : expr::BinaryOp::kEq,
                                             core::Value::text("Y")));
  return expr::print(*filter);
}

std::string_view module_layout(std::string_view entry) {
  const ModuleEntry* m = find_entry(entry);
  return m != nullptr && m->flag.empty() ? "filestat" : "filest1";
}

core::Status run_selfiles(libs::rptform& form, std::string_view entry, ui::PrintSettings& printer) {
  INV_ASSIGN_OR_RETURN(const std::string filter, module_filter(entry));
  INV_ASSIGN_OR_RETURN(data::Cursor* const cursor, form.session().cursor(kAlias));
  INV_RETURN_IF_ERROR(form.session().select(kAlias));
  INV_RETURN_IF_ERROR(cursor->set_order("tablename"));
  INV_RETURN_IF_ERROR(cursor->set_filter(filter));
  INV_RETURN_IF_ERROR(cursor->top());
  const std::string layout(module_layout(entry));

  if (form.prtwhere == "XLS") {
    form.xlsout1.alias = "Filestat";
    form.xlsout1.layout = layout;
    form.xlsout1.workbook_name = "";
    return form.xlsout1.export_workbook();
  }
  if (form.prtwhere == "PDF") {
    form.ReportFileName = layout;
    return form.makepdf();
  }
  if (form.prtwhere != "Printer" && form.prtwhere != "Screen") {
    return core::Status::InvalidArgument("No report destination \"" + form.prtwhere + "\"");
  }
  if (form.env() == nullptr) {
    return core::Status::Unsupported("no layouts folder is set for " + form.name());
  }
  core::Status outcome = [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(const report::Layout loaded,
                         report::load_layout(*form.env(), form.layout_folder(), layout));
    libs::SessionSource source(form.session(), kAlias);
    INV_ASSIGN_OR_RETURN(const report::Document doc, report::run_report(loaded, source));
    ui::Host& host = form.runtime().host();
    if (form.prtwhere == "Screen") {
      host.preview(doc);
      return core::Status::Ok();
    }
    const std::optional<ui::PrintSettings> chosen = host.print_dialog(printer);
    if (!chosen) {
      return core::Status::Ok();
    }
    printer = *chosen;
    return host.print(doc, printer);
  }();
  cursor->set_filter(data::RecordPredicate{});
  return outcome;
}

// --- the form ----------------------------------------------------------------------

selfiles::selfiles(temp::Program& program, const libs::ReportOutputs& outputs)
    : rptform(program.runtime(), "forms/selfiles", program.catalog(), &program.vars()),
      program_(program) {
  set_caption("HVL Table Listing");
  set_rect(ui::Rect{0, 0, 520, 250});
  set_data(std::make_shared<libs::SessionBinding>(session()));
  set_output(&program.env(), outputs.layout_folder, outputs.temp_folder, outputs.renderer);
  Label1->set_caption("Print List of HVL Tables");

  add<ui::Label>("lblselmod", ui::Rect{16, 44, 170, 22}).set_caption("Select Module to Print");
  cboselmod = &add<ui::ComboBox>("cboselmod", ui::Rect{190, 44, 220, 24});
  cboselmod->set_style(ui::ComboBox::Style::kDropDownList);
  std::vector<std::string> entries;
  for (const ModuleEntry& m : kModules) {
    entries.emplace_back(m.entry);
  }
  cboselmod->set_items(std::move(entries));
  cboselmod->set_binding("selmod");

  auto button = [this](const char* name, const char* caption, ui::Rect rect) {
    ui::CommandButton& b = add<ui::CommandButton>(name, rect);
    b.set_caption(caption);
    return &b;
  };
  cmdprinter = button("cmdprinter", "Printer", ui::Rect{16, 84, 110, 28});
  cmdprinter->on_click = [this] { run("Printer"); };
  cmdscreen = button("cmdscreen", "Screen", ui::Rect{136, 84, 110, 28});
  cmdscreen->on_click = [this] { run("Screen"); };
  cmdexit = button("cmdexit", "Exit", ui::Rect{394, 84, 110, 28});
  cmdexit->on_click = [this] {
    prtwhere = "Exit";
    release();
  };

  cmdpdfname = button("cmdpdfname", "PDF File to be Created", ui::Rect{16, 130, 190, 28});
  cmdpdfname->on_click = [this] {
    ui::FileDialog dialog;
    dialog.mode = ui::FileDialog::Mode::kSave;
    dialog.title = "PDF File to be Created";
    dialog.types = {ui::FileType{"PDF files", {"*.pdf"}}};
    dialog.initial = std::string(core::trim_right(pdffilename->value_text()));
    if (const std::optional<std::string> chosen = runtime().host().file_dialog(dialog)) {
      (void)pdffilename->set_value(core::Value::text(*chosen));
    }
  };
  pdffilename = &add<ui::TextBox>("pdffilename", ui::Rect{16, 166, 488, 24});
  pdffilename->set_binding("pdffilename");

  cmdpdf = button("cmdpdf", "Create File", ui::Rect{16, 204, 140, 28});
  cmdxls = button("cmdxls", "Create XLS File", ui::Rect{166, 204, 140, 28});
  for (ui::CommandButton* b : {cmdpdf, cmdxls}) {
    b->set_tooltip("Runs the Report");
    b->set_status_text("Runs the Report");
  }
  cmdpdf->on_click = [this] { run("PDF"); };
  cmdxls->on_click = [this] {
    run("XLS");
    release();
  };
}

bool selfiles::load() {
  if (!rptform::load()) {
    return false;
  }
  data::Variables& vars = program_.vars();
  std::string pdf = program_.path("pdffiles/SELFILES.pdf");
  pdf.resize(std::max(pdf.size(), kPdfNameWidth), ' ');
  (void)vars.declare_public("selmod");
  (void)vars.set_or_create("selmod", core::Value::text("All"));
  (void)vars.declare_public("pdffilename");
  (void)vars.set_or_create("pdffilename", core::Value::text(pdf));

  core::Result<std::string> path = program_.data_path(kAlias);
  if (path.ok()) {
    path = core::find_table(program_.env(), *path);
  }
  core::Status opened = path.status();
  if (path.ok()) {
    data::UseOptions use;
    use.alias = kAlias;
    opened = session().use(*path, use).status();
  }
  if (!opened.ok()) {
    ui::MessageBox box;
    box.text = opened.message();
    box.icon = ui::Icon::kStop;
    (void)runtime().message_box(box);
    unload();
    return false;
  }
  return true;
}

void selfiles::unload() {
  (void)program_.vars().release("selmod");
  (void)program_.vars().release("pdffilename");
  session().close_all();
}

void selfiles::run(std::string destination) {
  prtwhere = std::move(destination);
  const core::Value chosen = cboselmod->value();
  const std::string entry = chosen.kind() == core::ValueKind::kText ? chosen.as_text() : "All";
  if (const core::Status s = run_selfiles(*this, entry, program_.printer()); !s.ok()) {
    ui::MessageBox box;
    box.text = s.message();
    box.icon = ui::Icon::kStop;
    (void)runtime().message_box(box);
  }
}

void register_selfiles(temp::Program& program, libs::ReportOutputs outputs) {
  program.runtime().register_form("forms/selfiles", [&program, outputs](ui::Runtime&) {
    return std::make_unique<selfiles>(program, outputs);
  });
}

}  // namespace forms
