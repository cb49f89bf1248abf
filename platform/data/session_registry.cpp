/*
 * Keeps the list of enrolled sessions in a State that the registry owns and each Entry reaches
 * only through a weak pointer, so an Entry that outlives the registry finds nothing to leave.
 */
#include "platform/data/session_registry.h"

#include <algorithm>
#include <utility>

namespace data {

SessionRegistry::SessionRegistry() : state_(std::make_shared<State>()) {}
SessionRegistry::~SessionRegistry() = default;

// The source is left without a session, so its destructor removes no member.
SessionRegistry::Entry::Entry(Entry&& other) noexcept
    : state_(std::move(other.state_)),
      session_(std::exchange(other.session_, nullptr)),
      id_(std::exchange(other.id_, 0)) {}

SessionRegistry::Entry& SessionRegistry::Entry::operator=(Entry&& other) noexcept {
  if (this != &other) {
    reset();
    state_ = std::move(other.state_);
    session_ = std::exchange(other.session_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void SessionRegistry::Entry::reset() {
  if (std::shared_ptr<State> state = state_.lock(); state && session_ != nullptr) {
    // Matching by id removes just this enrolment; the same session enrolled by another holder
    // stays listed.
    std::erase_if(state->members, [this](const Member& m) { return m.id == id_; });
  }
  state_.reset();
  session_ = nullptr;
}

SessionRegistry::Entry SessionRegistry::enroll(Session& session, const void* owner) {
  const uint64_t id = state_->next_id++;
  state_->members.push_back({&session, owner, id});
  return Entry(state_, &session, id);
}

std::vector<Session*> SessionRegistry::sessions() const {
  std::vector<Session*> out;
  for (const Member& m : state_->members) {
    if (std::find(out.begin(), out.end(), m.session) == out.end()) out.push_back(m.session);
  }
  return out;
}

Session* SessionRegistry::owned_by(const void* owner) const {
  // Searching from the back finds the owner's newest enrolment first.
  for (auto it = state_->members.rbegin(); it != state_->members.rend(); ++it) {
    if (it->owner == owner) return it->session;
  }
  return nullptr;
}

void SessionRegistry::close_all() {
  // Works on a copy with each session once, so a session with several holders is reverted and
  // closed once.
  const std::vector<Session*> listed = sessions();
  for (Session* s : listed) s->revert_all();
  for (Session* s : listed) s->close_all();
}

}  // namespace data
