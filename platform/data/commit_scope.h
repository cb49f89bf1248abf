// CommitScope: the views one routine changes together, committed together on success
// and reverted together otherwise.
//
//   data::CommitScope scope(session, commit_ui);
//   INV_RETURN_IF_ERROR(scope.touch("raw"));
//   INV_RETURN_IF_ERROR(scope.touch("rsal"));
//   ... replace, append, delete through the views ...
//   if (!scope.commit()) return ...;   // without commit(), the destructor reverts
//
// touch() puts a view under optimistic table buffering for the scope's life (its
// earlier mode comes back when the scope ends), so its changes wait for commit().
// commit() commits the views in the order they were touched; at the first that fails
// (reported through the CommitUi, which discards that view's changes) the views not
// yet committed are reverted. Views committed before a failure stay stored: tables are
// committed one by one, and nothing undoes a stored table. A view closed meanwhile is
// passed over. The session must outlive the scope.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/data/commit_ui.h"
#include "platform/data/session.h"

namespace data {

class CommitScope {
 public:
  CommitScope(Session& session, CommitUi& ui) : session_(session), ui_(ui) {}
  // Reverts every touched view unless commit() ran; restores their buffering.
  ~CommitScope();
  CommitScope(const CommitScope&) = delete;
  CommitScope& operator=(const CommitScope&) = delete;

  // Takes the open view `alias` into the scope (a second touch does nothing).
  // kNotFound when no such view is open; the failure of switching its buffering.
  core::Status touch(std::string_view alias);
  // See the file comment. true when every touched view stored its changes; the scope
  // is finished either way.
  bool commit();
  // Reverts every touched view now; the scope is finished.
  void revert();
  bool finished() const { return finished_; }

 private:
  struct Touched {
    std::string alias;
    Buffering before;
  };
  void restore_buffering();

  Session& session_;
  CommitUi& ui_;
  std::vector<Touched> touched_;
  bool finished_ = false;
};

}  // namespace data
