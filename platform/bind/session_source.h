// SessionSource: an alias of a data::Session as the report engine's source.
//
// The driving alias is read in its current order and filter, or (Scope::kCurrentRecord)
// only its current record, where it stands, for a label of the record shown; the
// pointer then never moves (no row when no record is current). The aliases it is
// related to one-to-many (Cursor::set_relation with RelationKind::kOneToMany) are the
// source's children: first_child() puts the child on the first record of the driving
// row's key (past its end when there is none) and next_child() walks on through that
// key. One-to-one relations follow the driving alias by themselves. The variables are
// the session's. The session must outlive the source; the source never writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/data/session.h"
#include "platform/report/source.h"

namespace bind {

class SessionSource final : public report::ReportSource {
 public:
  enum class Scope { kAll, kCurrentRecord };

  SessionSource(data::Session& session, std::string alias, Scope scope = Scope::kAll);

  std::string alias() const override { return alias_; }
  std::optional<report::FieldInfo> field_info(std::string_view alias,
                                              std::string_view name) const override;
  // Selects the driving alias and goes to its first record (kCurrentRecord: stays);
  // kNotFound when the alias is not open.
  core::Status first() override;
  bool eof() const override;
  core::Status next() override;
  bool has_children(std::string_view alias) const override;
  // kNotFound when `alias` is not related one-to-many to the driving alias.
  core::Status first_child(std::string_view alias) override;
  bool child_eof(std::string_view alias) const override;
  core::Status next_child(std::string_view alias) override;
  expr::EvalContext& context() override;
  data::ObjectRef object(std::string_view name) const override;

 private:
  data::Cursor* driving() const;
  core::Status not_related(std::string_view alias) const;

  data::Session& session_;
  std::string alias_;
  Scope scope_;
  bool done_ = false;  // kCurrentRecord: the one row was read
};

}  // namespace bind
