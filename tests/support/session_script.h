// The session script language of the data layer's tests: one command per line, run
// against a data::Session either in the test process or in the test peer (the peer
// command "ses NAME COMMAND ..." of tests/support/peer/peer_session_commands.cpp), so
// that one script can drive two processes.
//
// Words are separated by blanks; a word holding blanks is written in double quotes
// (no escapes). Positions are replied as the record number, "eof" or "bof".
//
//   use PATH [ALIAS] [exclusive] [order=TAG] [buffer=none|row|table]   -> position
//   select ALIAS | close ALIAS                                          -> ok
//   buffer ALIAS none|row|table | order ALIAS TAG|- | filter ALIAS EXPR|-  -> ok
//   state ALIAS                     -> "order=TAG filter=EXPR"
//   restore ALIAS ORDER|- FILTER|-  -> ok
//   top | bottom | pos ALIAS; skip ALIAS [N]; goto ALIAS N      -> position
//   seek ALIAS VALUE [nearest]; locate ALIAS EXPR               -> "true|false POSITION"
//   get REF                         -> the value (texts without trailing blanks)
//   replace REF VALUE               -> ok        (VALUE read as the field's type)
//   append ALIAS [FIELD=VALUE...]   -> position of the new record
//   delete ALIAS | recall ALIAS     -> ok
//   count ALIAS                     -> record_count()
//   rows ALIAS | pending ALIAS      -> record numbers "1,2,3" ("none" when empty)
//   commit ALIAS|* [answer=yes|no]... ; force ALIAS
//                                   -> "true|false", then " / asked ALIAS" for each
//                                      question and " / MESSAGE" for each failure shown
//   revert ALIAS [N] | revert *     -> position of ALIAS (ok for *)
//   exists ALIAS TAG VALUE EXCLUDING -> true|false
//   lock ALIAS N | unlock ALIAS N   -> ok | locked
//   write ALIAS N FIELD=VALUE...    -> ok (at once, under a short lock)
//   draw ALIAS N FIELD COUNT        -> the COUNT numbers drawn from the counter, "1,2,.."
//   relate PARENT CHILD EXPR [many] | unrelate PARENT CHILD   -> ok
//   next_related PARENT CHILD       -> "true|false POSITION-OF-CHILD"
//   eval EXPR                       -> the value
// Values of seek and exists are text unless written n:12.5, d:20240305 or l:T. Field
// values are read as the field's type unless written so (or t:TEXT for text); ".NULL."
// is null; a date "-" is the empty date. Failures reply "error " and the
// Status text.
#pragma once

#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/decimal.h"
#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/data/session.h"
#include "platform/table/table.h"

namespace session_script {

inline std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') {
      ++i;
    }
    if (i >= line.size()) {
      break;
    }
    std::string word;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      const size_t end = line.find(' ', i);
      word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? line.size() : end;
    }
    out.push_back(std::move(word));
  }
  return out;
}

// Answers the overwrite question from a script and records what the commit showed.
class ScriptedUi : public data::CommitUi {
 public:
  bool ask_overwrite(std::string_view alias) override {
    events.push_back("asked " + std::string(alias));
    if (answers.empty()) {
      events.back() += " (unscripted)";
      return false;
    }
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  void show_failure(std::string_view message) override { events.emplace_back(message); }

  std::deque<bool> answers;
  std::vector<std::string> events;
};

class ScriptSession {
 public:
  ScriptSession(table::Catalog& catalog, data::Variables* variables)
      : session_(catalog, variables) {}

  data::Session& session() { return session_; }

  std::string run(const std::vector<std::string>& w) {
    if (w.empty()) {
      return "error empty command";
    }
    try {
      auto r = dispatch(w);
      return r.ok() ? *r : "error " + r.status().to_string();
    } catch (const std::exception& e) {  // a malformed number in the script
      return std::string("error bad script word: ") + e.what();
    }
  }

 private:
  static std::string position(const data::Cursor& c) {
    if (c.on_record()) {
      return std::to_string(c.recno());
    }
    return c.eof() ? "eof" : "bof";
  }

  static std::string list(const std::vector<uint32_t>& v) {
    std::string out;
    for (const uint32_t n : v) {
      out += (out.empty() ? "" : ",") + std::to_string(n);
    }
    return out.empty() ? "none" : out;
  }

  static std::string shown(const core::Value& v) {
    if (v.kind() == core::ValueKind::kText) {
      return std::string(core::trim_right(v.as_text()));
    }
    return v.display();
  }

  static core::Result<core::Value> literal(const std::string& word) {
    if (word.rfind("n:", 0) == 0) {
      INV_ASSIGN_OR_RETURN(const core::Decimal d, core::Decimal::parse(word.substr(2)));
      return core::Value::number(d);
    }
    if (word.rfind("d:", 0) == 0) {
      INV_ASSIGN_OR_RETURN(const core::Date d, core::Date::from_dtos(word.substr(2)));
      return core::Value::date(d);
    }
    if (word.rfind("l:", 0) == 0) {
      return core::Value::logical(word.substr(2) == "T");
    }
    return core::Value::text(word);
  }

  static core::Result<core::Value> typed(const table::Field& f, const std::string& word) {
    using table::FieldType;
    if (word == ".NULL.") {
      return core::Value::null();
    }
    if (word.size() > 2 && word[1] == ':' && (word[0] == 'n' || word[0] == 'd' || word[0] == 'l')) {
      return literal(word);
    }
    if (word.rfind("t:", 0) == 0) {
      return core::Value::text(word.substr(2));
    }
    switch (f.type) {
      case FieldType::kNumeric:
      case FieldType::kFloat:
      case FieldType::kInteger:
      case FieldType::kDouble:
      case FieldType::kCurrency: {
        INV_ASSIGN_OR_RETURN(const core::Decimal d, core::Decimal::parse(word));
        return core::Value::number(d);
      }
      case FieldType::kDate: {
        if (word == "-") {
          return core::Value::date(core::Date());
        }
        INV_ASSIGN_OR_RETURN(const core::Date d, core::Date::from_dtos(word));
        return core::Value::date(d);
      }
      case FieldType::kLogical:
        return core::Value::logical(word == "T");
      default:
        return core::Value::text(word);
    }
  }

  static core::Result<data::Buffering> buffering(const std::string& word) {
    if (word == "none") {
      return data::Buffering::kNone;
    }
    if (word == "row") {
      return data::Buffering::kOptimisticRow;
    }
    if (word == "table") {
      return data::Buffering::kOptimisticTable;
    }
    return core::Status::InvalidArgument("buffering none|row|table, not " + word);
  }

  core::Result<std::vector<data::Assignment>> assignments(data::Cursor& c,
                                                          const std::vector<std::string>& w,
                                                          size_t first) {
    std::vector<data::Assignment> out;
    for (size_t i = first; i < w.size(); ++i) {
      const size_t eq = w[i].find('=');
      if (eq == std::string::npos) {
        return core::Status::InvalidArgument("expected FIELD=VALUE, not " + w[i]);
      }
      const std::string name = w[i].substr(0, eq);
      const auto field = c.field_index(name);
      if (!field) {
        return core::Status::NotFound("no field " + name);
      }
      INV_ASSIGN_OR_RETURN(core::Value v, typed(c.table().fields()[*field], w[i].substr(eq + 1)));
      out.push_back({name, std::move(v)});
    }
    return out;
  }

  core::Result<data::Cursor*> view(const std::vector<std::string>& w, size_t i) {
    if (w.size() <= i) {
      return core::Status::InvalidArgument(w[0] + ": alias missing");
    }
    return session_.cursor(w[i]);
  }

  std::string commit_reply(bool result) {
    std::string out = result ? "true" : "false";
    for (const std::string& e : ui_.events) {
      out += " / " + e;
    }
    ui_.events.clear();
    ui_.answers.clear();
    return out;
  }

  core::Result<std::string> dispatch(const std::vector<std::string>& w) {
    const std::string& cmd = w[0];
    if (cmd == "use") {
      if (w.size() < 2) {
        return core::Status::InvalidArgument("use PATH [ALIAS] [options]");
      }
      data::UseOptions o;
      for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "exclusive") {
          o.mode = table::ShareMode::kExclusive;
        } else if (w[i].rfind("order=", 0) == 0) {
          o.order = w[i].substr(6);
        } else if (w[i].rfind("buffer=", 0) == 0) {
          INV_ASSIGN_OR_RETURN(o.buffering, buffering(w[i].substr(7)));
        } else {
          o.alias = w[i];
        }
      }
      INV_ASSIGN_OR_RETURN(data::Cursor * c, session_.use(w[1], o));
      return position(*c);
    }
    if (cmd == "select") {
      INV_RETURN_IF_ERROR(session_.select(w.size() > 1 ? w[1] : ""));
      return std::string("ok");
    }
    if (cmd == "close") {
      INV_RETURN_IF_ERROR(session_.close(w.size() > 1 ? w[1] : ""));
      return std::string("ok");
    }
    if (cmd == "eval") {
      INV_ASSIGN_OR_RETURN(const core::Value v, session_.evaluate(w.size() > 1 ? w[1] : ""));
      return shown(v);
    }
    if (cmd == "get") {
      INV_ASSIGN_OR_RETURN(const core::Value v, session_.get(w.size() > 1 ? w[1] : ""));
      return shown(v);
    }
    if (cmd == "replace") {
      if (w.size() != 3) {
        return core::Status::InvalidArgument("replace REF VALUE");
      }
      const size_t dot = w[1].find('.');
      INV_ASSIGN_OR_RETURN(data::Cursor * c,
                           dot == std::string::npos
                               ? core::Result<data::Cursor*>(session_.selected())
                               : session_.cursor(w[1].substr(0, dot)));
      if (c == nullptr) {
        return core::Status::NotFound("No alias is selected");
      }
      const auto field = c->field_index(dot == std::string::npos ? w[1] : w[1].substr(dot + 1));
      core::Value v = core::Value::text(w[2]);
      if (field) {
        INV_ASSIGN_OR_RETURN(v, typed(c->table().fields()[*field], w[2]));
      }
      INV_RETURN_IF_ERROR(session_.replace(w[1], v));
      return std::string("ok");
    }
    if (cmd == "commit" || cmd == "force") {
      for (size_t i = 2; i < w.size(); ++i) {
        ui_.answers.push_back(w[i] == "answer=yes");
      }
      if (cmd == "commit" && w.size() > 1 && w[1] == "*") {
        return commit_reply(session_.commit_all(ui_));
      }
      INV_ASSIGN_OR_RETURN(data::Cursor * c, view(w, 1));
      return commit_reply(c->commit(ui_, cmd == "force"));
    }
    if (cmd == "revert" && w.size() > 1 && w[1] == "*") {
      session_.revert_all();
      return std::string("ok");
    }
    if (cmd == "draw") {
      if (w.size() != 5) {
        return core::Status::InvalidArgument("draw ALIAS N FIELD COUNT");
      }
      const uint32_t recno = static_cast<uint32_t>(std::stoul(w[2]));
      const int count = std::stoi(w[4]);
      std::string out;
      for (int i = 0; i < count; ++i) {
        INV_ASSIGN_OR_RETURN(const core::Decimal d, session_.increment(w[1], recno, w[3]));
        out += (out.empty() ? "" : ",") + d.to_string();
      }
      return out;
    }
    return dispatch_view(w);
  }

  core::Result<std::string> dispatch_view(const std::vector<std::string>& w) {
    const std::string& cmd = w[0];
    INV_ASSIGN_OR_RETURN(data::Cursor * c, view(w, 1));
    const std::string arg = w.size() > 2 ? w[2] : "";
    if (cmd == "buffer") {
      INV_ASSIGN_OR_RETURN(const data::Buffering b, buffering(arg));
      INV_RETURN_IF_ERROR(c->set_buffering(b));
      return std::string("ok");
    }
    if (cmd == "order") {
      INV_RETURN_IF_ERROR(c->set_order(arg == "-" ? "" : arg));
      return std::string("ok");
    }
    if (cmd == "filter") {
      INV_RETURN_IF_ERROR(c->set_filter(arg == "-" ? "" : arg));
      return std::string("ok");
    }
    if (cmd == "state") {
      const data::ViewState s = c->view_state();
      return "order=" + s.order + " filter=" + s.filter;
    }
    if (cmd == "restore") {
      const std::string filter = w.size() > 3 ? w[3] : "-";
      INV_RETURN_IF_ERROR(
          c->restore_view_state({arg == "-" ? "" : arg, filter == "-" ? "" : filter}));
      return std::string("ok");
    }
    if (cmd == "top" || cmd == "bottom" || cmd == "pos" || cmd == "skip" || cmd == "goto") {
      if (cmd == "top") {
        INV_RETURN_IF_ERROR(c->top());
      } else if (cmd == "bottom") {
        INV_RETURN_IF_ERROR(c->bottom());
      } else if (cmd == "skip") {
        INV_RETURN_IF_ERROR(c->skip(arg.empty() ? 1 : std::stoll(arg)));
      } else if (cmd == "goto") {
        INV_RETURN_IF_ERROR(c->go_to(static_cast<uint32_t>(std::stoul(arg))));
      }
      return position(*c);
    }
    if (cmd == "seek") {
      INV_ASSIGN_OR_RETURN(const core::Value v, literal(arg));
      const bool nearest = w.size() > 3 && w[3] == "nearest";
      INV_ASSIGN_OR_RETURN(
          const bool hit,
          c->seek(v, nearest ? data::SeekKind::kNearest : data::SeekKind::kExact));
      return std::string(hit ? "true " : "false ") + position(*c);
    }
    if (cmd == "locate") {
      INV_ASSIGN_OR_RETURN(const bool hit, c->locate(std::string_view(arg)));
      return std::string(hit ? "true " : "false ") + position(*c);
    }
    if (cmd == "append") {
      INV_ASSIGN_OR_RETURN(const std::vector<data::Assignment> values, assignments(*c, w, 2));
      INV_RETURN_IF_ERROR(c->append(values));
      return position(*c);
    }
    if (cmd == "delete" || cmd == "recall") {
      INV_RETURN_IF_ERROR(cmd == "delete" ? c->delete_record() : c->recall());
      return std::string("ok");
    }
    if (cmd == "count") {
      return std::to_string(c->record_count());
    }
    if (cmd == "rows") {
      INV_ASSIGN_OR_RETURN(const size_t n, c->row_count());
      std::vector<uint32_t> rows;
      for (size_t i = 1; i <= n; ++i) {
        INV_ASSIGN_OR_RETURN(const uint32_t r, c->row_recno(i));
        rows.push_back(r);
      }
      return list(rows);
    }
    if (cmd == "pending") {
      return list(c->pending_records());
    }
    if (cmd == "revert") {
      if (arg.empty()) {
        c->revert();
      } else {
        c->revert_record(static_cast<uint32_t>(std::stoul(arg)));
      }
      return position(*c);
    }
    if (cmd == "exists") {
      if (w.size() != 5) {
        return core::Status::InvalidArgument("exists ALIAS TAG VALUE EXCLUDING");
      }
      INV_ASSIGN_OR_RETURN(const core::Value v, literal(w[3]));
      INV_ASSIGN_OR_RETURN(const bool found,
                           session_.exists_other(w[1], arg, v, static_cast<uint32_t>(std::stoul(w[4]))));
      return std::string(found ? "true" : "false");
    }
    if (cmd == "lock" || cmd == "unlock") {
      const uint32_t recno = static_cast<uint32_t>(std::stoul(arg));
      const core::Status s =
          cmd == "lock" ? c->table().lock_record(recno) : c->table().unlock_record(recno);
      if (s.is(core::StatusCode::kLocked)) {
        return std::string("locked");
      }
      INV_RETURN_IF_ERROR(s);
      return std::string("ok");
    }
    if (cmd == "write") {
      INV_ASSIGN_OR_RETURN(const std::vector<data::Assignment> values, assignments(*c, w, 3));
      INV_RETURN_IF_ERROR(
          session_.write_now(w[1], static_cast<uint32_t>(std::stoul(arg)), values));
      return std::string("ok");
    }
    if (cmd == "relate") {
      const bool many = w.size() > 4 && w[4] == "many";
      INV_RETURN_IF_ERROR(c->set_relation(
          arg, w.size() > 3 ? w[3] : "",
          many ? data::RelationKind::kOneToMany : data::RelationKind::kOneToOne));
      return std::string("ok");
    }
    if (cmd == "unrelate") {
      INV_RETURN_IF_ERROR(c->remove_relation(arg));
      return std::string("ok");
    }
    if (cmd == "next_related") {
      INV_ASSIGN_OR_RETURN(data::Cursor * child, session_.cursor(arg));
      INV_ASSIGN_OR_RETURN(const bool more, c->next_related(arg));
      return std::string(more ? "true " : "false ") + position(*child);
    }
    return core::Status::InvalidArgument("unknown command " + cmd);
  }

  data::Session session_;
  ScriptedUi ui_;
};

}  // namespace session_script
