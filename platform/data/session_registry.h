// SessionRegistry: the data sessions of one run, so that the end of the run can close
// every table without knowing who holds them.
//
// A session joins with enroll() and stays listed while the returned Entry lives; the
// Entry leaves the registry when it is destroyed or reset (a form's session leaves when
// the form closes). A session may be enrolled by several holders (a form and the
// pickers that run in its session), each with an entry of its own, and stays listed
// while any of them does; the holder (`owner`, any address that names it) finds its
// session again with owned_by(). The registry may end before its entries: an Entry of an ended
// registry leaves nothing. One registry per run, owned by the run and passed in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/data/session.h"

namespace data {

class SessionRegistry {
  struct Member {
    Session* session;
    const void* owner;
    uint64_t id;
  };
  struct State {
    std::vector<Member> members;
    uint64_t next_id = 1;
  };

 public:
  // Membership of one session; move-only.
  class Entry {
   public:
    Entry() = default;
    ~Entry() { reset(); }
    Entry(Entry&& other) noexcept;
    Entry& operator=(Entry&& other) noexcept;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    // Leaves the registry now; nothing happens to the session itself.
    void reset();
    bool enrolled() const { return session_ != nullptr && !state_.expired(); }

   private:
    friend class SessionRegistry;
    Entry(std::weak_ptr<State> state, Session* session, uint64_t id)
        : state_(std::move(state)), session_(session), id_(id) {}
    std::weak_ptr<State> state_;
    Session* session_ = nullptr;
    uint64_t id_ = 0;
  };

  SessionRegistry();
  ~SessionRegistry();
  SessionRegistry(const SessionRegistry&) = delete;
  SessionRegistry& operator=(const SessionRegistry&) = delete;

  // Lists `session` for `owner` until the Entry ends.
  [[nodiscard]] Entry enroll(Session& session, const void* owner = nullptr);
  // The listed sessions, each once, in the order they first joined.
  std::vector<Session*> sessions() const;
  // The session `owner` enrolled (its latest), or nullptr.
  Session* owned_by(const void* owner) const;
  // Discards the pending changes of every listed session, then closes every view of
  // each (no close can store another view's change on the way). The sessions stay
  // listed, with no view open.
  void close_all();

 private:
  std::shared_ptr<State> state_;
};

}  // namespace data
