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
    if (!vars_.exists(name)) (void)vars_.declare_public(name);
    (void)vars_.set_existing(
        name, data::ObjectRef("Barcode", std::make_shared<report::BarcodeObject>(settings)));
  }
  ~BarcodeVariable() { (void)vars_.release(kBarcodeObject); }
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

core::Status print_layout(Program& program, data::Session& session, std::string_view name,
                          const std::string& alias, bind::SessionSource::Scope scope) {
  INV_ASSIGN_OR_RETURN(const report::Layout layout, module_layout(program, name));
  const std::optional<ui::PrintSettings> printer =
      program.runtime().print_dialog(program.printer());
  if (!printer) return core::Status::Ok();
  core::Result<report::Document> doc = [&]() -> core::Result<report::Document> {
    const PrivateView selected(session);
    INV_RETURN_IF_ERROR(session.select(alias));
    const PrivateView driving(session);
    bind::SessionSource source(session, alias, scope);
    return report::run_report(layout, source);
  }();
  INV_RETURN_IF_ERROR(doc.status());
  return program.runtime().print(*doc, *printer);
}

core::Status print_barcode_label(Program& program, data::Session& session,
                                 const std::string& alias, const std::string& tag,
                                 std::string_view layout) {
  program.put_var("PRTTAG", tag);
  const BarcodeVariable barcode(program.vars());
  return print_layout(program, session, layout, alias, bind::SessionSource::Scope::kCurrentRecord);
}

}  // namespace libs
