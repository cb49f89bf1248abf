// forms/selfiles: the report selection form of the family's table list `filestat`
// (System > "Print List of HVL Tables", through temp/selfiles). On rptform with a data
// context of its own, in which filestat of the data folder is open; caption "HVL Table
// Listing"; no pop-up keys; back to its designed size whenever it is activated. Its
// outputs are the run context's (layouts, the folder of unsaved workbooks, the PDF
// renderer; rptform).
//
// While it is open the public variables `selmod` (the chosen module, "All" at first;
// the drop-down list `cboselmod` is bound to it) and `pdffilename` (the PDF file to
// create, "pdffiles/SELFILES.pdf" under the current folder at first; the text box
// `pdffilename`) exist; both are released when it closes. The buttons set `prtwhere`
// and run run_selfiles(): "Printer" (cmdprinter), "Screen" (cmdscreen), "Create File"
// (cmdpdf, "PDF") and "Create XLS File" (cmdxls, "XLS", which then closes the form);
// "Exit" (cmdexit) sets "Exit" and closes it; "PDF File to be Created" (cmdpdfname)
// asks for a PDF file name and puts the choice in the text box.
//
// A filestat that cannot be opened refuses the form with the reason in a stop box.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/libs/program.h"
#include "app/libs/quillmere_rpt.h"
#include "platform/core/status.h"
#include "platform/ui/host.h"

namespace forms {

// The list's entries in their order, and the flag field of filestat each selects ("" for
// "All": every table whose skipit is not "Y").
struct ModuleEntry {
  std::string_view entry;
  std::string_view flag;
};
inline constexpr std::array<ModuleEntry, 18> kModules = {{
    {"All", ""},
    {"Sign", "sign"},
    {"Culvert-Bridge", "culvert"},
    {"Guardrail", "guard"},
    {"Response Log", "log"},
    {"Address", "address"},
    {"Accident Statistics", "accstat"},
    {"Fleet", "fleet"},
    {"QMR", "qmr"},
    {"Pavement", "roadwork"},
    {"Daily Crew Worksheet", "daily"},
    {"Fixed Asset Inventory", "inv"},
    {"Accounting", "account"},
    {"Payroll", "payroll"},
    {"A/R", "invoice"},
    {"Ditch", "ditch"},
    {"Time", "time"},
    {"Clock", "clock"},
}};

// The filter text of filestat for `entry` (trailing blanks ignored): `<flag> = "Y"`, or
// `skipit <> "Y"` for "All". kNotFound for an entry that is not in kModules.
core::Result<std::string> module_filter(std::string_view entry);

// The layout for `entry`: "filestat" for "All", "filest1" for a single module.
std::string_view module_layout(std::string_view entry);

// Runs the report of `form` (whose session holds filestat) for `entry` to
// form.prtwhere: filestat ordered by the tag tablename, filtered by module_filter(), from
// its first record; then "Printer" asks the print dialog (from `printer`, which takes
// the choice) and prints, "Screen" shows the preview, each removing the filter after;
// "XLS" hands xlsout1 the alias "Filestat" and the layout, with no workbook name (the
// desktop's spreadsheet program opens it, unsaved); "PDF" sets ReportFileName to the
// layout and runs makepdf(). Failures (an unknown entry or destination, the layout,
// the run, the output) are returned; nothing is shown.
core::Status run_selfiles(libs::rptform& form, std::string_view entry, ui::PrintSettings& printer);

class selfiles : public libs::rptform {
 public:
  selfiles(libs::Program& program, std::string name);

 protected:
  bool load() override;
  void unload() override;

 private:
  // Sets prtwhere and runs the report; a failure is shown in a stop box.
  void run(std::string destination);
  void choose_pdf_name();
};

}  // namespace forms
