#include "app/forms/rhead.h"

#include <memory>
#include <string>

#include "app/libs/messages.h"
#include "app/libs/quillmere_rpt.h"
#include "app/libs/reports.h"
#include "platform/core/value.h"
#include "platform/data/query.h"

namespace forms {

namespace {

constexpr std::string_view kLayout = "garreq";
constexpr std::string_view kLines = "mycursor";

core::Result<data::Cursor*> open_view(data::Session& session, std::string_view alias) {
  data::Cursor* c = session.find(alias);
  if (c == nullptr) return core::Status::NotFound("The table " + std::string(alias) + " is not open");
  return c;
}

}  // namespace

std::string requisition_pdf_name(libs::Program& program) {
  return program.path("pdffiles/Qmform1.pdf");
}

core::Status select_requisition_lines(libs::Program& program, data::Session& session) {
  INV_ASSIGN_OR_RETURN(data::Cursor* header, open_view(session, "rhead"));
  INV_ASSIGN_OR_RETURN(data::Cursor* lines, open_view(session, "rord"));
  if (!header->on_record()) return core::Status::NotFound("No garage requisition is current");
  INV_ASSIGN_OR_RETURN(const core::Value req, header->get("req"));
  std::shared_ptr<table::Table> rord = program.catalog().find_open(lines->table().path());
  if (rord == nullptr) return core::Status::NotFound("The table " + lines->table().path() + " is not open");

  data::Query query;
  query.from = {std::move(rord), "rord"};
  query.filter("UPPER(rord.req) = UPPER(hreq) .AND. rord.approved").parameter("hreq", req);
  query.order("rord.tagnum").order("rord.rcvdate");
  data::QueryEnvironment environment;
  environment.variables = &program.vars();
  environment.show_deleted = !session.environment().hide_deleted;
  INV_ASSIGN_OR_RETURN(data::QueryResult rows, data::select_into_cursor(query, kLines, environment));
  if (session.find(kLines) != nullptr) INV_RETURN_IF_ERROR(session.close(kLines));
  data::UseOptions options;
  options.select = false;
  return session.use_table(rows.table, std::string(kLines), rows.nulls, options).status();
}

core::Status requisition_pdf(libs::Program& program, data::Session& session,
                             std::string_view layout, std::string_view pdffile) {
  std::string name(core::trim(pdffile));
  const size_t slash = name.find_last_of('/');
  if (!name.empty() && slash != std::string::npos && slash > 0) {
    // The folder as it is on disk, found in any case.
    const core::Result<std::string> folder = program.env().resolve_case(name.substr(0, slash));
    name = folder.ok() && program.env().is_dir(*folder) ? *folder + name.substr(slash) : "";
  }
  if (name.empty()) {
    libs::info_box(program.runtime(), std::string(libs::kInvalidPdfName), " ");
    return core::Status::Ok();
  }
  return libs::pdf_layout(program, session, core::trim(layout), std::string(kLines), name,
                          std::string(kExactRequisition));
}

core::Status print_requisition(libs::Program& program, data::Session& session,
                               std::string_view where, std::string_view pdffile) {
  INV_RETURN_IF_ERROR(select_requisition_lines(program, session));
  const std::string lines(kLines);
  const std::string exact(kExactRequisition);
  if (where == "Exit") return core::Status::Ok();
  if (where == "Printer") {
    return libs::print_layout(program, session, kLayout, lines, bind::SessionSource::Scope::kAll,
                              exact);
  }
  if (where == "Screen") return libs::preview_layout(program, session, kLayout, lines, exact);
  return requisition_pdf(program, session, kLayout, pdffile);
}

}  // namespace forms
