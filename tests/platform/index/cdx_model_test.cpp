// Seeded random inserts and removes across several tags (character, long character,
// numeric, descending date, unique, descending character, candidate), checked against
// an in-memory model: whole contents, counts, both traversal directions, exact and
// nearest seeks, cursors walking while the tree changes, a second handle that must see
// every change, then again after reopening from disk and after a rebuild.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/memory_env.h"
#include "platform/table/cdx_file.h"
#include "tests/platform/index/cdx_test_util.h"

namespace {

using cdx_test::must;
using core::StatusCode;
using table::CdxFile;
using table::KeyType;
using table::SeekMode;
using table::TagKind;

constexpr char kPath[] = "/m/model.cdx";

using Entry = std::pair<std::string, uint32_t>;
using Model = std::set<Entry>;

// key_len is the stored length of a key. For character tags it comes from the layout, for the
// other types from the type itself, so the model can pad keys without asking the file.
struct TagDef {
  table::TagLayout spec;
  uint32_t key_len;
};

std::vector<TagDef> tag_defs() {
  std::vector<TagDef> defs;
  auto add = [&](table::TagLayout s) {
    const uint32_t len = s.key_type == KeyType::kCharacter
                             ? s.key_length
                             : static_cast<uint32_t>(table::fixed_key_length(s.key_type));
    // The length is worked out before this line because s is moved from here.
    defs.push_back({std::move(s), len});
  };
  add(cdx_test::char_tag("NAME", 12));
  add(cdx_test::char_tag("LONG", 100));
  add(cdx_test::typed_tag("AMOUNT", KeyType::kNumeric));
  add(cdx_test::typed_tag("WHEN", KeyType::kDate, true));
  add(cdx_test::char_tag("CODE", 5, TagKind::kUnique));
  add(cdx_test::char_tag("REV", 6, TagKind::kRegular, true));
  add(cdx_test::char_tag("CAND", 3, TagKind::kCandidate));
  return defs;
}

class Harness {
 public:
  // The first handle learns the key types through create_tag(); other_ opens the finished file and
  // has to be told by declare(). Indexing models_ by name creates an empty model for each tag.
  // other_ stays open through the whole run, which makes it the witness for changes made by
  // another handle.
  explicit Harness(uint32_t seed) : rng_(seed), defs_(tag_defs()) {
    EXPECT_TRUE(env_.create_dir("/m").ok());
    cdx_ = must(CdxFile::create(env_, kPath));
    for (const TagDef& d : defs_) {
      EXPECT_OK(cdx_->create_tag(d.spec));
      models_[d.spec.name];
    }
    other_ = must(CdxFile::open(env_, kPath));
    declare(*other_);
  }

  void declare(CdxFile& f) {
    for (const TagDef& d : defs_) {
      EXPECT_OK(f.set_key_type(d.spec.name, d.spec.key_type));
    }
  }

  // Gives 0 to n - 1. n must not be 0, since n - 1 would wrap to the largest value, so callers
  // check for empty containers first. All random choices draw on the one generator, so adding or
  // removing a call shifts everything after it for a given seed.
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

  std::string random_text(size_t max_len, const char* alphabet) {
    // The + 1 makes max_len itself possible; 0 is possible too, so empty keys are part of the
    // test.
    const size_t n = pick(static_cast<uint32_t>(max_len + 1));
    std::string s;
    const size_t a = std::char_traits<char>::length(alphabet);
    for (size_t i = 0; i < n; ++i) {
      s.push_back(alphabet[pick(static_cast<uint32_t>(a))]);
    }
    return s;
  }

  // A key as the caller passes it (character keys unpadded, so padding is exercised).
  std::string random_key(const TagDef& d) {
    switch (d.spec.key_type) {
      case KeyType::kNumeric:
        // Gives the 101 values from -25.0 to 25.0 in steps of 0.5: a pick of 0 is -25.0, 50 is
        // 0.0, 51 is 0.5. So few values make equal keys with different record numbers common and
        // cover both signs.
        return table::double_key((static_cast<double>(pick(101)) - 50.0) / 2.0);
      case KeyType::kDate:
        // About one date in ten is a default-constructed Date; the others fall within 200
        // consecutive days, so dates repeat often.
        return pick(10) == 0 ? table::date_key(core::Date())
                             : table::date_key(core::Date::from_jdn(2451545 + pick(200)));
      default:
        break;
    }
    if (d.key_len == 100) {
      // The parts add up to at most 2 + 90 + 8 = 100 characters, exactly the key length. The small
      // alphabets give long keys that share beginnings and endings. The length 100 is what selects
      // this branch, so no other tag may use it.
      return std::string(pick(3), 'Z') + random_text(90, "ab c") + random_text(8, "xyz");
    }
    if (d.spec.kind == TagKind::kCandidate) {
      // At most three letters out of three allow just 1 + 3 + 9 + 27 = 40 keys, so inserts soon
      // run into a key that is already taken.
      return random_text(3, "PQR");
    }
    // The space in the alphabet produces keys such as "A" and "A ", which differ as passed in but
    // become one key when padded.
    return random_text(d.key_len, "AB C");
  }

  uint32_t random_recno() {
    // About 3% of the numbers are near the top of the 31-bit range, 5% need more than 16 bits, and
    // the rest are 1 to 3000. Zero is not produced, which apply() relies on when it searches from
    // record 0.
    const uint32_t r = pick(100);
    if (r < 3) {
      return 0x7FFFFFF0u + pick(8);  // wide entries
    }
    if (r < 8) {
      return 70000 + pick(1000);
    }
    return 1 + pick(3000);
  }

  std::string full(const TagDef& d, const std::string& key) {
    return d.spec.key_type == KeyType::kCharacter ? table::character_key(key, d.key_len) : key;
  }

  // Applies one operation to the file and the model; the statuses must agree.
  void apply(bool insert) {
    const TagDef& d = defs_[pick(static_cast<uint32_t>(defs_.size()))];
    Model& m = models_[d.spec.name];
    std::string key;
    uint32_t recno = 0;
    // Three removals in four take an entry that exists; the others use a random one, which is
    // usually absent and so tests kNotFound. An empty model always goes the random way, keeping
    // pick() from being called with 0.
    if (!insert && !m.empty() && pick(4) != 0) {
      auto it = std::next(m.begin(), pick(static_cast<uint32_t>(m.size())));
      key = it->first;
      recno = it->second;
    } else {
      key = random_key(d);
      recno = random_recno();
    }
    // The model stores padded keys while the file is given the key as drawn, so a mistake in the
    // file's own padding shows up as a difference.
    const std::string k = full(d, key);
    StatusCode want = StatusCode::kOk;
    if (insert) {
      // Pairs sort by key and then by record number, so searching from record 0 finds the entry
      // with the lowest record for k, if there is one.
      auto same_key = m.lower_bound({k, 0});
      const bool has_key = same_key != m.end() && same_key->first == k;
      // The exact pair is tested first because it is refused for every kind of tag. After that a
      // candidate tag refuses any second record for a key, while a unique tag answers kOk whether
      // or not it changes.
      if (m.count({k, recno}) != 0) {
        want = StatusCode::kExists;
      } else if (has_key && d.spec.kind == TagKind::kCandidate) {
        want = StatusCode::kExists;
      } else if (has_key && d.spec.kind == TagKind::kUnique) {
        // A unique tag keeps the lowest record number for a key. If it holds 40, inserting 12
        // replaces it, while inserting 70 changes nothing and still succeeds.
        if (same_key->second > recno) {
          m.erase(same_key);
          m.insert({k, recno});
        }
      } else {
        m.insert({k, recno});
      }
      const core::Status s = cdx_->insert(d.spec.name, key, recno);
      ASSERT_EQ(s.code(), want) << d.spec.name << " insert " << recno << ": " << s.to_string();
    } else {
      want = m.erase({k, recno}) != 0 ? StatusCode::kOk : StatusCode::kNotFound;
      const core::Status s = cdx_->remove(d.spec.name, key, recno);
      ASSERT_EQ(s.code(), want) << d.spec.name << " remove " << recno << ": " << s.to_string();
    }
  }

  // The model in the tag's order.
  std::vector<Entry> ordered(const TagDef& d) {
    const Model& m = models_[d.spec.name];
    std::vector<Entry> v(m.begin(), m.end());
    // Descending order turns round the whole pair, so among equal keys the higher record number
    // comes first.
    if (d.spec.descending) {
      std::reverse(v.begin(), v.end());
    }
    return v;
  }

  // What a seek should find: the index in tag order (size() when none) and the match.
  std::pair<size_t, bool> expect_seek(const TagDef& d, const std::vector<Entry>& v,
                                      const std::string& key, SeekMode mode) {
    std::string t = key;
    // An exact search compares full padded keys; a character prefix loses its trailing spaces, so
    // "A " as a prefix also finds "AB".
    if (mode == SeekMode::kExact) {
      t = full(d, key);
    } else if (d.spec.key_type == KeyType::kCharacter) {
      t = cdx_test::rtrim(t);
    }
    for (size_t i = 0; i < v.size(); ++i) {
      const std::string head = v[i].first.substr(0, t.size());
      // Compares only as many bytes as t has and stops at the first entry at or past it in tag
      // order. With "ABC" and "BAA" ascending, prefix "B" gives {1, true}; an exact "AC" also
      // stops at index 1, but as the nearest entry, {1, false}.
      if (d.spec.descending ? head <= t : head >= t) {
        return {i, head == t};
      }
    }
    return {v.size(), false};
  }

  void check_seeks(CdxFile& f, const TagDef& d, int n) {
    const std::vector<Entry> v = ordered(d);
    for (int i = 0; i < n; ++i) {
      std::string key = random_key(d);
      if (!v.empty() && pick(2) == 0) {
        key = v[pick(static_cast<uint32_t>(v.size()))].first;  // a present key
      }
      const SeekMode mode = d.spec.key_type == KeyType::kCharacter && pick(2) == 0
                                ? SeekMode::kPrefix
                                : SeekMode::kExact;
      if (mode == SeekMode::kPrefix) {
        // The cut may leave nothing or the whole key, so both ends of prefix searching are
        // covered.
        key = key.substr(0, pick(static_cast<uint32_t>(key.size() + 1)));
      }
      const auto [at, match] = expect_seek(d, v, key, mode);
      auto c = f.cursor(d.spec.name).value();
      auto got = c.seek(key, mode);
      ASSERT_TRUE(got.ok()) << got.status().to_string();
      ASSERT_EQ(*got, match) << d.spec.name << " seek \"" << key << "\"";
      // The two kinds of seek differ on a miss: the cursor must stand on the nearest later entry,
      // or after the last, while the seek on the file further down returns no record at all.
      if (at == v.size()) {
        ASSERT_TRUE(c.after_last()) << d.spec.name;
      } else {
        ASSERT_TRUE(c.on_entry());
        ASSERT_EQ(Entry(c.key(), c.recno()), v[at]) << d.spec.name << " seek \"" << key << "\"";
      }
      auto r = f.seek(d.spec.name, key, mode);
      ASSERT_TRUE(r.ok());
      ASSERT_EQ(r->has_value(), match);
      if (match) {
        ASSERT_EQ(**r, v[at].second);
      }
    }
  }

  void check_all(CdxFile& f) {
    for (const TagDef& d : defs_) {
      SCOPED_TRACE(d.spec.name);
      const Model& m = models_[d.spec.name];
      ASSERT_OK(f.verify(d.spec.name));
      auto entries = f.entries(d.spec.name);
      ASSERT_TRUE(entries.ok()) << entries.status().to_string();
      std::vector<Entry> got;
      for (const auto& e : *entries) {
        got.emplace_back(e.key, e.recno);
      }
      // entries() gives ascending key order even for a descending tag, so it is compared with the
      // model directly; the cursor walks below follow the tag's order and are compared with
      // ordered().
      ASSERT_EQ(got, std::vector<Entry>(m.begin(), m.end()));
      ASSERT_EQ(f.key_count(d.spec.name).value(), m.size());
      const std::vector<Entry> v = ordered(d);
      auto c = f.cursor(d.spec.name).value();
      std::vector<Entry> forward, backward;
      // An error ends this loop just as the end of the tag does, so the comparison of the
      // collected entries is what proves that the walk was complete.
      for (auto on = c.first(); on.ok() && *on; on = c.next()) {
        forward.emplace_back(c.key(), c.recno());
      }
      ASSERT_TRUE(c.after_last());
      for (auto on = c.last(); on.ok() && *on; on = c.prev()) {
        backward.emplace_back(c.key(), c.recno());
      }
      ASSERT_TRUE(c.before_first());
      ASSERT_EQ(forward, v);
      ASSERT_EQ(std::vector<Entry>(backward.rbegin(), backward.rend()), v);
      check_seeks(f, d, 12);
    }
  }

  // A cursor per tag walking forward while the tags change: each step lands on the
  // model's successor of the entry it stood on.
  void walk() {
    for (size_t i = 0; i < defs_.size(); ++i) {
      const TagDef& d = defs_[i];
      // Walkers are created on first use, and again after run() has cleared them. Both vectors
      // grow together, so index i means the same tag in them and in defs_.
      if (walkers_.size() <= i) {
        walkers_.push_back(cdx_->cursor(d.spec.name).value());
        walker_at_.emplace_back();
      }
      table::CdxCursor& c = walkers_[i];
      const Model& m = models_[d.spec.name];
      // A walker that ran off the end begins again at the first entry. walker_at_ is reset at that
      // moment too, so model and cursor start over on the same call.
      auto on = c.on_entry() ? c.next() : c.first();
      ASSERT_TRUE(on.ok()) << on.status().to_string();
      // The model's successor, in the tag's order, of the entry the walker stood on.
      const Entry* want = nullptr;
      if (!d.spec.descending) {
        // upper_bound() needs no entry equal to the old position, so the expected successor is
        // right even if that entry has since been removed.
        auto it = walker_at_[i] ? m.upper_bound(*walker_at_[i]) : m.begin();
        want = it == m.end() ? nullptr : &*it;
      } else if (walker_at_[i]) {
        // Going down, the successor is the largest entry below the old position: the one just
        // before lower_bound(). If that is already the beginning, nothing is left.
        auto it = m.lower_bound(*walker_at_[i]);
        want = it == m.begin() ? nullptr : &*std::prev(it);
      } else {
        want = m.empty() ? nullptr : &*m.rbegin();
      }
      if (want == nullptr) {
        ASSERT_FALSE(*on) << d.spec.name;
        walker_at_[i].reset();
        continue;
      }
      ASSERT_TRUE(*on) << d.spec.name;
      ASSERT_EQ(Entry(c.key(), c.recno()), *want) << d.spec.name;
      walker_at_[i] = *want;
    }
  }

  // Grows the tags for two thirds of the steps, then shrinks them (node removal,
  // root collapse).
  void run(int steps) {
    for (int step = 1; step <= steps; ++step) {
      // With 9000 steps, the first 5999 insert 85 times in 100, and from step 6000 on it is 20 in
      // 100.
      const uint32_t insert_percent = step < steps * 2 / 3 ? 85 : 20;
      const bool batch = step % 400 == 0;
      if (batch) {
        auto b = cdx_->begin_batch();
        ASSERT_TRUE(b.ok());
        for (int j = 0; j < 25; ++j) {
          // An ASSERT inside apply() returns only from apply(). The wrapper passes the stop on, so
          // the run does not continue with a file and model that already differ.
          ASSERT_NO_FATAL_FAILURE(apply(pick(100) < insert_percent));
        }
        ASSERT_OK(b->commit());
      }
      ASSERT_NO_FATAL_FAILURE(apply(pick(100) < insert_percent));
      ASSERT_NO_FATAL_FAILURE(walk());
      if (step % 50 == 0) {
        for (const TagDef& d : defs_) {
          // other_ made none of these changes, so a matching count means it noticed that the file
          // had moved on beneath it.
          ASSERT_EQ(other_->key_count(d.spec.name).value(), models_[d.spec.name].size());
        }
        ASSERT_NO_FATAL_FAILURE(
            check_seeks(*other_, defs_[pick(static_cast<uint32_t>(defs_.size()))], 4));
      }
      if (step % 250 == 0) {
        ASSERT_NO_FATAL_FAILURE(check_all(*cdx_));
      }
      if (step % 1000 == 0) {
        // The cursors belong to the handle about to be replaced, so they go first. Their positions
        // are cleared with them, or walk() would expect a successor from cursors that start
        // afresh.
        walkers_.clear();
        walker_at_.clear();
        cdx_ = must(CdxFile::open(env_, kPath));
        declare(*cdx_);
      }
    }
    ASSERT_NO_FATAL_FAILURE(check_all(*cdx_));
  }

  void reopen_and_rebuild() {
    // Cursors are dropped before their handle, and both handles before the file is opened again,
    // so what is checked next comes from the stored file and not from pages held in memory.
    walkers_.clear();
    cdx_.reset();
    other_.reset();
    auto reopened = must(CdxFile::open(env_, kPath));
    declare(*reopened);
    ASSERT_NO_FATAL_FAILURE(check_all(*reopened));
    reopened.reset();

    std::vector<CdxFile::TagBuild> builds;
    for (const TagDef& d : defs_) {
      // The model is a sorted set of padded keys, so this rebuild, unlike the inserts, gets its
      // input already in order.
      table::KeyList keys(models_[d.spec.name].begin(), models_[d.spec.name].end());
      builds.push_back({d.spec, std::move(keys)});
    }
    ASSERT_OK(CdxFile::write_new(env_, kPath, std::move(builds)));
    auto rebuilt = must(CdxFile::open(env_, kPath));
    declare(*rebuilt);
    ASSERT_NO_FATAL_FAILURE(check_all(*rebuilt));
    auto listing = env_.list("/m").value();
    ASSERT_EQ(listing.size(), 1u);  // no temporary file left behind
  }

 private:
  // Members are destroyed in reverse order, so the cursors go before the handles and the handles
  // before the environment they use. Keep this order when adding members.
  core::MemoryEnv env_;
  std::mt19937 rng_;
  std::vector<TagDef> defs_;
  std::map<std::string, Model> models_;
  std::unique_ptr<CdxFile> cdx_;
  std::unique_ptr<CdxFile> other_;
  std::vector<table::CdxCursor> walkers_;
  // Holds a copy of the entry, not an iterator into the model, because apply() may erase that
  // entry between two steps. Empty means that the walker starts from the beginning.
  std::vector<std::optional<Entry>> walker_at_;
};

class CdxModelTest : public ::testing::TestWithParam<uint32_t> {};

// 9000 is a multiple of 1000, so run() ends with a full check on a handle it has just reopened. A
// fatal failure there skips the rebuild.
TEST_P(CdxModelTest, RandomOperationsMatchTheModel) {
  Harness h(GetParam());
  ASSERT_NO_FATAL_FAILURE(h.run(9000));
  ASSERT_NO_FATAL_FAILURE(h.reopen_and_rebuild());
}

INSTANTIATE_TEST_SUITE_P(Seeds, CdxModelTest, ::testing::Values(1u, 20240611u, 77u));

}  // namespace
