// libs/reports: the module's report and label layouts and their printer runs.
//
// The layouts are the files of app/reports (<name>.json, the format of
// platform/report's README), embedded in the program by the build; a layout is found
// by its name in any case ("DORVLAB" is dorvlab.json).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/libs/program.h"
#include "platform/bind/session_source.h"
#include "platform/core/status.h"
#include "platform/data/session.h"
#include "platform/report/layout.h"
#include "platform/report/renderer.h"

namespace libs {

// The variable that holds the bar-code object during a label run; the layouts'
// bar-code elements name it.
inline constexpr std::string_view kBarcodeObject = "loBarcode";

// The layout `name`. kNotFound naming it when the module has none; the failures of
// report::parse_layout otherwise (a fault of the build: the tests parse them all).
core::Result<report::Layout> module_layout(Program& program, std::string_view name);
// The names of every embedded layout (their file names without ".json").
std::vector<std::string> module_layout_names();

// Runs the layout `name` over `alias` of `session` (every row in its order and filter,
// or its current record alone; with a `condition`, only the rows for which it holds)
// and prints the pages on the printer chosen in the print dialog, which starts from the
// program's printer setting. A cancelled dialog prints nothing and is no failure. The
// session's selected alias and the alias's order, filter and position are as before
// afterwards. Failures: module_layout's, report::run_report's, the host's print.
core::Status print_layout(Program& program, data::Session& session, std::string_view name,
                          const std::string& alias,
                          bind::SessionSource::Scope scope = bind::SessionSource::Scope::kAll,
                          const std::string& condition = "");

// The same run shown in the host's preview, from which the user may print.
core::Status preview_layout(Program& program, data::Session& session, std::string_view name,
                            const std::string& alias, const std::string& condition = "");

// The document information of the module's PDF files: creator the variable cfcompany
// (none when it is not text), subject "Pdf Output".
report::PdfSettings pdf_settings(const data::Variables* vars);

// The same run written as the PDF file `path` through the run context's renderer
// (pdf_settings()), which the desktop's viewer then opens. kUnsupported when the run
// has no renderer; module_layout's, report::run_report's and the renderer's failures.
core::Status pdf_layout(Program& program, data::Session& session, std::string_view name,
                        const std::string& alias, const std::string& path,
                        const std::string& condition = "");

// A bar-code label of the current record of `alias`: the global PRTTAG takes `tag`,
// a bar-code object (Code 128, module factor 1, images 80 pixels high, PNG) is put in
// kBarcodeObject, the label layout `layout` runs for that record alone through
// print_layout, and the object is released afterwards, however the run ended.
// The item label entries of the forms' right-click menus, and the layouts they print.
inline constexpr std::string_view kBarcodeLabelEntry = "Print Barcode Label";
inline constexpr std::string_view kLabel4x2Entry = "Print 4x2 Barcode Label";
inline constexpr std::string_view kBarcodeLabelLayout = "jlabel";
inline constexpr std::string_view kLabel4x2Layout = "DORVLAB";

core::Status print_barcode_label(Program& program, data::Session& session,
                                 const std::string& alias, const std::string& tag,
                                 std::string_view layout);

}  // namespace libs
