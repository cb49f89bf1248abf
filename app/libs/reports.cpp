/*
 * Looks up a layout embedded in the program, runs it over a table of the session and hands the
 * pages to the printer, the preview or a PDF file. The three outputs share run_layout, which
 * parses the layout, selects the alias and drives the report engine, then puts the session's
 * selection and view back. A bar-code label is an ordinary print run for which two program
 * variables are set beforehand.
 */
#include "app/libs/reports.h"

#include <cstddef>
#include <memory>
#include <optional>

#include "app/libs/embedded.h"
#include "app/libs/form.h"
#include "platform/core/value.h"
#include "platform/report/barcode.h"
#include "platform/report/engine.h"

namespace libs {

// Written by the build from app/reports/*.json (reports_embedded.cpp).
extern const EmbeddedFile kEmbeddedLayouts[];
extern const size_t kEmbeddedLayoutCount;

namespace {

constexpr std::string_view kExtension = ".json";

// Cuts the extension by length without looking at it, so each embedded name has to end in ".json":
// "jlabel.json" has 11 characters, loses 5 and gives "jlabel".
std::string stem(const char* file) {
  std::string s(file);
  return s.substr(0, s.size() - kExtension.size());
}

// Holds the bar-code object in its variable for one label run.
class BarcodeVariable {
 public:
  explicit BarcodeVariable(data::Variables& vars) : vars_(vars) {
    report::BarcodeSettings settings;
    settings.symbology = report::Symbology::kCode128;
    settings.module = 1;
    settings.image_height = 80;
    settings.image = report::ImageType::kPng;
    const std::string name(kBarcodeObject);
    // A variable that already exists is reused, and its value is replaced by the new object.
    if (!vars_.exists(name)) (void)vars_.declare_public(name);
    (void)vars_.set_existing(
        name, data::ObjectRef("Barcode", std::make_shared<report::BarcodeObject>(settings)));
  }
  ~BarcodeVariable() { (void)vars_.release(kBarcodeObject); }
  // A copy would release the variable a second time, possibly while the original still needs it.
  BarcodeVariable(const BarcodeVariable&) = delete;
  BarcodeVariable& operator=(const BarcodeVariable&) = delete;

 private:
  data::Variables& vars_;
};

}  // namespace

std::vector<std::string> module_layout_names() {
  std::vector<std::string> names;
  for (size_t i = 0; i < kEmbeddedLayoutCount; ++i) names.push_back(stem(kEmbeddedLayouts[i].name));
  return names;
}

core::Result<report::Layout> module_layout(Program& program, std::string_view name) {
  for (size_t i = 0; i < kEmbeddedLayoutCount; ++i) {
    const EmbeddedFile& f = kEmbeddedLayouts[i];
    if (core::equals_ignore_case(stem(f.name), name)) {
      return report::parse_layout(f.text, f.name, program.env(), program.path(""));
    }
  }
  return core::Status::NotFound("The module has no layout '" + std::string(name) + "'");
}

namespace {

// The pages of `name` over `alias`, the session's selection and the alias's view given
// back afterwards.
core::Result<report::Document> run_layout(Program& program, data::Session& session,
                                          std::string_view name, const std::string& alias,
                                          bind::SessionSource::Scope scope,
                                          const std::string& condition) {
  // Parsing comes before the session is touched, so an unknown name returns with the selection
  // unchanged.
  INV_ASSIGN_OR_RETURN(const report::Layout layout, module_layout(program, name));
  const PrivateView selected(session);
  INV_RETURN_IF_ERROR(session.select(alias));
  // Taken only after the select, so that it covers the alias's view; the guard above covers what
  // was selected before. They are destroyed in reverse order, the alias's view first.
  const PrivateView driving(session);
  bind::SessionSource source(session, alias, scope);
  report::RunOptions options;
  options.condition = condition;
  return report::run_report(layout, source, options);
}

}  // namespace

core::Status print_layout(Program& program, data::Session& session, std::string_view name,
                          const std::string& alias, bind::SessionSource::Scope scope,
                          const std::string& condition) {
  // Fails on an unknown or broken layout before the user is asked for a printer; run_layout parses
  // it once more.
  INV_RETURN_IF_ERROR(module_layout(program, name).status());
  const std::optional<ui::PrintSettings> printer =
      program.runtime().print_dialog(program.printer());
  if (!printer) return core::Status::Ok();
  INV_ASSIGN_OR_RETURN(const report::Document doc,
                       run_layout(program, session, name, alias, scope, condition));
  return program.runtime().print(doc, *printer);
}

core::Status preview_layout(Program& program, data::Session& session, std::string_view name,
                            const std::string& alias, const std::string& condition) {
  INV_ASSIGN_OR_RETURN(const report::Document doc,
                       run_layout(program, session, name, alias,
                                  bind::SessionSource::Scope::kAll, condition));
  program.runtime().preview(doc);
  return core::Status::Ok();
}

report::PdfSettings pdf_settings(const data::Variables* vars) {
  report::PdfSettings settings;
  if (vars != nullptr) {
    const core::Result<core::Value> company = vars->get("cfcompany");
    if (company.ok() && company->kind() == core::ValueKind::kText) settings.creator = company->as_text();
  }
  settings.subject = "Pdf Output";
  return settings;
}

core::Status pdf_layout(Program& program, data::Session& session, std::string_view name,
                        const std::string& alias, const std::string& path,
                        const std::string& condition) {
  report::Renderer* renderer = program.renderer();
  // Checked first so that the report is not run when nothing could write its pages.
  if (renderer == nullptr) return core::Status::Unsupported("no PDF writer is set for this run");
  INV_ASSIGN_OR_RETURN(const report::Document doc,
                       run_layout(program, session, name, alias,
                                  bind::SessionSource::Scope::kAll, condition));
  INV_RETURN_IF_ERROR(renderer->write_pdf(doc, path, pdf_settings(&program.vars())));
  // Reached only once the file is written; if the viewer fails, that status is returned although
  // the PDF exists.
  return program.runtime().host().open_in_viewer(path);
}

core::Status print_barcode_label(Program& program, data::Session& session,
                                 const std::string& alias, const std::string& tag,
                                 std::string_view layout) {
  program.put_var("PRTTAG", tag);
  // Has to be a named local: it lives until print_layout has returned, whereas an unnamed
  // temporary would release the variable before the run. PRTTAG, by contrast, keeps its value
  // afterwards.
  const BarcodeVariable barcode(program.vars());
  return print_layout(program, session, layout, alias, bind::SessionSource::Scope::kCurrentRecord);
}

}  // namespace libs
