// Model test of tags on a table: seeded random appends, replaces, deletes, recalls,
// packs, zaps and reopenings through the table API, the structural index maintained
// by the table's writes, and after every step each tag compared with what an
// in-memory model of the records gives: both traversals, key counts, exact and
// nearest seeks by key bytes and by value. At the end the same checks after
// reopening from disk and after a rebuild from nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "platform/table/index_key.h"
#include "tests/platform/index/table_index_test_util.h"

namespace {

using table::FieldValue;
using table::TagKind;
using tix::ok;

// The values double as column numbers in FieldValue, so they must follow the column order given to
// create_table in SetUp. append loops from kTagnum to kQty and step draws a field with % 6; a new
// field has to be added in all these places.
enum FieldIndex : size_t { kTagnum, kTagnum2, kLoc, kRcvdate, kSupnum, kQty };

// One record as the model sees it. Text is kept unpadded and padded only when a key is made. The
// defaults equal what a blank field reads as, so append can leave a field out of the write and
// keep the default here.
struct Rec {
  std::string tagnum;
  std::string tagnum2;
  std::string loc;
  core::Date rcvdate;
  int64_t supnum = 0;
  core::Decimal qty;
  bool deleted = false;
};

std::string pad(const std::string& s, size_t n) { return core::pad_right(s, n); }
std::string lpad(const std::string& s, size_t n) { return core::pad_left(s, n); }

// The first five members become the TagDefinition given to the table; key_of and for_of restate
// `key` and `filter` in C++ and must be changed together with them. `character` tells check
// whether to seek by text or by a number or date.
struct ModelTag {
  std::string name;
  std::string key;
  std::string filter;
  TagKind kind = TagKind::kRegular;
  bool descending = false;
  bool character = true;
  std::function<std::string(const Rec&)> key_of;
  std::function<bool(const Rec&)> for_of;  // empty: every record
};

// The pad widths in the key functions are the column widths from SetUp: 10 for tagnum, 8 for
// tagnum2 and 4 for loc. The order of the list matters too, since the test ends by comparing the
// table's definitions with it position by position.
const std::vector<ModelTag>& model_tags() {
  static const std::vector<ModelTag> tags = {
      {"TAGLOC",
       "tagnum+loc",
       "",
       TagKind::kRegular,
       false,
       true,
       [](const Rec& r) { return pad(r.tagnum, 10) + pad(r.loc, 4); },
       {}},
      {"RCVD",
       "dtos(rcvdate)",
       "",
       TagKind::kRegular,
       false,
       true,
       [](const Rec& r) { return r.rcvdate.dtos(); },
       {}},
      {"SUPTAG",
       "str(supnum,7)+tagnum+loc",
       "",
       TagKind::kRegular,
       false,
       true,
       [](const Rec& r) {
         // Right-aligned text does not sort as numbers do: 5 is six blanks and a digit, -3 is five
         // blanks, a minus and a digit, and as a blank is below '-', 5 comes before -3.
         return lpad(std::to_string(r.supnum), 7) + pad(r.tagnum, 10) + pad(r.loc, 4);
       },
       {}},
      {"TAG2",
       "upper(tagnum2)",
       "",
       TagKind::kRegular,
       false,
       true,
       [](const Rec& r) { return core::upper(pad(r.tagnum2, 8)); },
       {}},
      {"QTY",
       "qty",
       "",
       TagKind::kRegular,
       false,
       false,
       [](const Rec& r) { return table::numeric_key(r.qty); },
       {}},
      {"RDATE",
       "rcvdate",
       "",
       TagKind::kRegular,
       false,
       false,
       [](const Rec& r) { return table::date_key(r.rcvdate); },
       {}},
      {"LOCDESC",
       "loc+tagnum",
       "",
       TagKind::kRegular,
       true,
       true,
       [](const Rec& r) { return pad(r.loc, 4) + pad(r.tagnum, 10); },
       {}},
      {"LIVE", "tagnum", ".NOT.DELETED()", TagKind::kRegular, false, true,
       [](const Rec& r) { return pad(r.tagnum, 10); }, [](const Rec& r) { return !r.deleted; }},
      {"QTYD", "qty", "qty>=0", TagKind::kRegular, true, false,
       [](const Rec& r) { return table::numeric_key(r.qty); },
       [](const Rec& r) { return r.qty.sign() >= 0; }},
      {"ULOC",
       "loc",
       "",
       TagKind::kUnique,
       false,
       true,
       [](const Rec& r) { return pad(r.loc, 4); },
       {}},
  };
  return tags;
}

// The tag's entries in its order, as the model's records give them.
tix::Entries expected_entries(const ModelTag& tag, const std::vector<Rec>& model) {
  tix::Entries e;
  for (size_t i = 0; i < model.size(); ++i) {
    if (!tag.for_of || tag.for_of(model[i])) {
      // Record numbers start at 1, so the record at index i is number i + 1.
      e.emplace_back(tag.key_of(model[i]), static_cast<uint32_t>(i + 1));
    }
  }
  // Entries sort by key, then by record number, so records with equal keys stay in record order.
  std::sort(e.begin(), e.end());
  // std::unique keeps the first of each run, which after the sort is the lowest record number. If
  // records 1 and 4 both have loc L1 and record 1 moves to X, the entry for L1 must become record
  // 4.
  if (tag.kind == TagKind::kUnique) {
    e.erase(std::unique(e.begin(), e.end(),
                        [](const auto& a, const auto& b) { return a.first == b.first; }),
            e.end());
  }
  // Reversing the whole list also turns equal keys round: records 2 and 5 with the same key come
  // out as 5, then 2.
  if (tag.descending) {
    std::reverse(e.begin(), e.end());
  }
  return e;
}

// Where a seek should land: the first entry in tag order whose first `target.size()`
// key bytes are at or after the target (<= it for descending tags); -1 past the end.
int expected_seek(const ModelTag& tag, const tix::Entries& e, const std::string& target) {
  for (size_t i = 0; i < e.size(); ++i) {
    // Cutting the key to the target's length makes a short target match as a prefix: "A1" is met
    // by both "A1" and "A100", and the first in tag order wins. An empty target is met by the
    // first entry in either direction.
    const std::string head = e[i].first.substr(0, target.size());
    if (tag.descending ? head <= target : head >= target) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The pools are small so that duplicate keys are frequent. They hold values that are prefixes of
// others (A1, A100, A100X) or differ only in case (B22 and b22), and "abc" and "ABC" give the same
// TAG2 key. New values must fit their columns.
const std::vector<std::string> tagnum_pool = {"A100", "A1", "B22",   "b22",
                                              "Z9",   "",   "A100X", "MM-40"};
const std::vector<std::string> tagnum2_pool = {"abc", "ABC", "xyz1", "", "Mixed", "zz"};
const std::vector<std::string> loc_pool = {"", "L1", "L2", "X", "BIN9"};
const std::vector<int64_t> supnum_pool = {0, 5, -3, 123, 4567, 9999999};
const std::vector<const char*> qty_pool = {"0", "1.5", "-2.25", "100", "0.01", "-100"};

core::Date pick_date(std::mt19937& rng) {
  // The empty date is in the list as well, so it is stored both as an ordinary value and through
  // the blank flag.
  static const std::vector<core::Date> dates = {
      core::Date(), *core::Date::from_ymd(2023, 1, 5), *core::Date::from_ymd(2023, 1, 6),
      *core::Date::from_ymd(1999, 12, 31), *core::Date::from_ymd(2024, 2, 29)};
  return dates[rng() % dates.size()];
}

template <typename T>
const T& pick(std::mt19937& rng, const std::vector<T>& v) {
  // The vector must not be empty, as the remainder would divide by zero, and it must outlive the
  // returned reference.
  return v[rng() % v.size()];
}

// Sets field `f` of `r` to a random value and returns the FieldValue that stores it
// (sometimes the field's blank, which reads as "", 0 or the empty date).
FieldValue randomize(std::mt19937& rng, size_t f, Rec& r) {
  // Taking remainders of raw mt19937 output, not a standard distribution, keeps the values for a
  // seed the same on every standard library.
  const bool blank = rng() % 8 == 0;
  switch (f) {
    case kTagnum:
      // The model is set first and the stored value is built from it, so the two can't differ; a
      // blank sets the model to the value it should read back as.
      r.tagnum = blank ? "" : pick(rng, tagnum_pool);
      return {f, tix::text(r.tagnum), blank};
    case kTagnum2:
      r.tagnum2 = blank ? "" : pick(rng, tagnum2_pool);
      return {f, tix::text(r.tagnum2), blank};
    case kLoc:
      r.loc = blank ? "" : pick(rng, loc_pool);
      return {f, tix::text(r.loc), blank};
    case kRcvdate:
      r.rcvdate = blank ? core::Date() : pick_date(rng);
      return {f, core::Value::date(r.rcvdate), blank};
    case kSupnum:
      r.supnum = blank ? 0 : pick(rng, supnum_pool);
      return {f, tix::num(r.supnum), blank};
    // Stands for kQty; any other number that reached it would change qty in the model but write to
    // a different column.
    default:
      r.qty = blank ? core::Decimal() : *core::Decimal::parse(pick(rng, qty_pool));
      return {f, core::Value::number(r.qty), blank};
  }
}

struct Scenario {
  uint32_t seed = 0;
  int initial_records = 0;  // appended before the tags exist (300: trees of several levels)
};

// Runs one seed in one open mode, exclusive or shared. Each write goes to both t_ and model_, and
// check then compares the tags with entries computed afresh from model_, so an update missed on
// either side shows at the next check.
class TableIndexModel : public ::testing::TestWithParam<std::tuple<Scenario, bool>> {
 protected:
  void SetUp() override {
    path_ = folder_.file("parts.dbf");
    ASSERT_TRUE(ok(table::create_table(folder_.catalog(), path_,
                                       {{"TAGNUM", table::FieldType::kCharacter, 10},
                                        {"TAGNUM2", table::FieldType::kCharacter, 8},
                                        {"LOC", table::FieldType::kCharacter, 4},
                                        {"RCVDATE", table::FieldType::kDate},
                                        {"SUPNUM", table::FieldType::kNumeric, 7},
                                        {"QTY", table::FieldType::kNumeric, 9, 2}})));
    // Both modes start exclusive; shared runs change over once the tags have been created.
    reopen(true);
  }

  bool shared_mode() const { return std::get<1>(GetParam()); }

  void reopen(bool exclusive) {
    // The old handle is dropped before the new open; otherwise the table would still be held,
    // perhaps exclusively, while it is being opened again.
    t_.reset();
    auto t = folder_.open(path_, exclusive);
    ASSERT_TRUE(ok(t));
    t_ = *t;
  }

  void append(std::mt19937& rng) {
    Rec r;
    std::vector<FieldValue> values;
    for (size_t f = kTagnum; f <= kQty; ++f) {
      // About one field in five is left out of the write, which tests the table's own defaults
      // against those of Rec.
      if (rng() % 5 != 0) {
        values.push_back(randomize(rng, f, r));
      }
    }
    auto recno = t_->append(values);
    ASSERT_TRUE(ok(recno));
    model_.push_back(r);
    // An append must take the next number at the end, even when deleted records lie before it.
    ASSERT_EQ(*recno, model_.size());
  }

  void create_tags() {
    std::vector<table::TagDefinition> defs;
    for (const ModelTag& m : model_tags()) {
      defs.push_back({m.name, m.key, m.filter, m.kind, m.descending});
    }
    // All tags are created in one call, over whatever records were appended before.
    ASSERT_TRUE(ok(table::create_tags(*t_, folder_.compiler(), defs)));
  }

  void step(std::mt19937& rng, std::string* what) {
    // Out of 100 rolls, 38 append, 25 replace, 15 delete, 14 recall, 5 pack, 1 zaps and 2 reopen.
    // An empty table always gets an append, so the 0 in recno is never used.
    const uint32_t roll = rng() % 100;
    const auto n = static_cast<uint32_t>(model_.size());
    const uint32_t recno = n == 0 ? 0 : 1 + static_cast<uint32_t>(rng() % n);
    if (n == 0 || roll < 38) {
      *what = "append";
      append(rng);
    } else if (roll < 63) {
      Rec& r = model_[recno - 1];
      const int changes = 1 + static_cast<int>(rng() % 3);
      std::vector<FieldValue> values;
      values.reserve(changes);
      for (int i = 0; i < changes; ++i) {
        // The same field may be drawn twice in one replace. The model then keeps the later value,
        // so the table has to apply the list in order.
        values.push_back(randomize(rng, rng() % 6, r));
      }
      *what = "replace " + std::to_string(recno);
      ASSERT_TRUE(ok(t_->replace(recno, values)));
    } else if (roll < 78) {
      *what = "delete " + std::to_string(recno);
      // The record may already be deleted, as a recalled one may never have been; both calls must
      // then succeed and change nothing.
      ASSERT_TRUE(ok(t_->delete_record(recno)));
      model_[recno - 1].deleted = true;
    } else if (roll < 92) {
      *what = "recall " + std::to_string(recno);
      ASSERT_TRUE(ok(t_->recall_record(recno)));
      model_[recno - 1].deleted = false;
    } else if (roll < 97) {
      *what = "pack";
      if (shared_mode()) {
        // Pack and zap run on an exclusive open, so shared runs switch over and back around them.
        reopen(true);
      }
      ASSERT_TRUE(ok(t_->pack()));
      // The survivors keep their order and close up: with record 3 of 5 deleted, records 4 and 5
      // become 3 and 4, so every tag must hold the new numbers.
      std::erase_if(model_, [](const Rec& r) { return r.deleted; });
      if (shared_mode()) {
        reopen(false);
      }
    } else if (roll < 98) {
      *what = "zap";
      if (shared_mode()) {
        reopen(true);
      }
      ASSERT_TRUE(ok(t_->zap()));
      model_.clear();
      if (shared_mode()) {
        reopen(false);
      }
    } else {
      *what = "reopen";
      reopen(!shared_mode());
    }
  }

  // Every tag against the model.
  void check(std::mt19937& rng, const std::string& when) {
    SCOPED_TRACE(when);
    auto idx = table::StructuralIndex::of(*t_);
    ASSERT_NE(idx, nullptr);
    ASSERT_TRUE(ok(idx->status()));
    ASSERT_TRUE(t_->has_structural_index_flag());
    for (const ModelTag& tag : model_tags()) {
      SCOPED_TRACE("tag " + tag.name);
      const tix::Entries want = expected_entries(tag, model_);
      auto c = table::TagCursor::open(*t_, tag.name);
      ASSERT_TRUE(ok(c));
      auto fwd = tix::walk(*c, true);
      ASSERT_TRUE(ok(fwd));
      ASSERT_EQ(*fwd, want);
      auto back = tix::walk(*c, false);
      ASSERT_TRUE(ok(back));
      // Walking back must give the exact reverse, including the order of records within equal
      // keys.
      ASSERT_EQ(*back, tix::Entries(want.rbegin(), want.rend()));
      auto count = idx->file()->key_count(tag.name);
      ASSERT_TRUE(ok(count));
      // The count is of entries, not records: filtered and unique tags may have fewer.
      EXPECT_EQ(*count, want.size());
      EXPECT_TRUE(ok(idx->file()->verify(tag.name)));

      // Exact seeks: present keys (by bytes and, for character tags, by their text) and
      // one key no record has.
      std::vector<std::string> targets;
      for (int i = 0; i < 3 && !want.empty(); ++i) {
        targets.push_back(want[rng() % want.size()].first);
      }
      // No pool value starts with a letter as high as 'q', so this key lies past the end of
      // ascending tags and before the first entry of LOCDESC. 777 does the same for QTY and QTYD;
      // as a day number on RDATE it falls between the empty date and the real ones.
      targets.push_back(tag.character ? std::string(want.empty() ? 4 : want[0].first.size(), 'q')
                                      : table::numeric_key(core::Decimal::from_int(777)));
      for (const std::string& k : targets) {
        const int at = expected_seek(tag, want, k);
        const bool present = at >= 0 && want[static_cast<size_t>(at)].first == k;
        // A miss must still leave the cursor where expected_seek says, and off any entry only when
        // nothing follows.
        auto hit = c->seek_key(k, table::SeekMode::kExact);
        ASSERT_TRUE(ok(hit));
        EXPECT_EQ(*hit, present) << tix::rtrim(k);
        ASSERT_EQ(c->on_entry(), at >= 0);
        if (at >= 0) {
          EXPECT_EQ(c->recno(), want[static_cast<size_t>(at)].second);
        }
        if (tag.character) {
          // The text has lost its trailing blanks but must find the same entry as the full key:
          // "A1" means the key padded to ten characters, not "A100".
          auto by_value = c->seek(tix::text(tix::rtrim(k)), table::SeekKind::kExact);
          ASSERT_TRUE(ok(by_value));
          EXPECT_EQ(*by_value, present);
          if (at >= 0) {
            EXPECT_EQ(c->recno(), want[static_cast<size_t>(at)].second);
          }
        }
      }
      // Seeks by value on the numeric and date tags.
      if (!tag.character && !model_.empty()) {
        // The record may not be in the tag at all. A qty of -2.25 is filtered out of QTYD, and as
        // that tag descends to 0 at the lowest, the seek runs off the end.
        const Rec& r = model_[rng() % model_.size()];
        // RDATE is the one tag here with a date key; another would have to be added to this test,
        // or it would be sought by qty.
        const bool is_date = tag.name == "RDATE";
        const std::string k = is_date ? table::date_key(r.rcvdate) : table::numeric_key(r.qty);
        const int at = expected_seek(tag, want, k);
        const bool present = at >= 0 && want[static_cast<size_t>(at)].first == k;
        auto hit = c->seek(is_date ? core::Value::date(r.rcvdate) : core::Value::number(r.qty),
                           table::SeekKind::kNearest);
        ASSERT_TRUE(ok(hit));
        EXPECT_EQ(*hit, present);
        ASSERT_EQ(c->on_entry(), at >= 0);
        if (at >= 0) {
          EXPECT_EQ(c->recno(), want[static_cast<size_t>(at)].second);
        }
      }
      // Nearest seeks on character tags: a prefix of a present key (its trailing
      // blanks dropped), sometimes with its last byte raised so that it matches nothing.
      if (tag.character && !want.empty()) {
        for (int i = 0; i < 3; ++i) {
          const std::string& k = want[rng() % want.size()].first;
          // The cut may leave only blanks, and so an empty prefix, which should land on the first
          // entry and count as a match.
          std::string prefix = tix::rtrim(k.substr(0, 1 + rng() % k.size()));
          if (!prefix.empty() && rng() % 3 == 0) {
            prefix.back() = static_cast<char>(prefix.back() + 1);
          }
          const int at = expected_seek(tag, want, prefix);
          // Only the prefix has to agree here, not the whole key. The answer is taken from the
          // entries because a raised prefix may itself begin a key, as "L1" becomes "L2".
          const bool match =
              at >= 0 && want[static_cast<size_t>(at)].first.compare(0, prefix.size(), prefix) == 0;
          auto hit = c->seek(tix::text(prefix), table::SeekKind::kNearest);
          ASSERT_TRUE(ok(hit));
          EXPECT_EQ(*hit, match) << "prefix '" << prefix << "'";
          ASSERT_EQ(c->on_entry(), at >= 0) << "prefix '" << prefix << "'";
          if (at >= 0) {
            EXPECT_EQ(c->recno(), want[static_cast<size_t>(at)].second)
                << "prefix '" << prefix << "'";
          }
        }
      }
    }
  }

  // Declared before t_ and so destroyed after it: the table is closed before its folder goes.
  tix::IndexFolder folder_;
  std::string path_;
  std::shared_ptr<table::Table> t_;
  // Record n is at index n - 1, deleted ones included until a pack.
  std::vector<Rec> model_;
};

TEST_P(TableIndexModel, TagsFollowRandomWrites) {
  const Scenario run = std::get<0>(GetParam());
  std::mt19937 rng(run.seed);
  // Some records before the tags exist (the build), the rest through maintenance.
  for (int i = 0; i < run.initial_records; ++i) {
    append(rng);
  }
  create_tags();
  if (shared_mode()) {
    reopen(false);
  }
  check(rng, "after create");
  // An ASSERT inside step or check returns only from that method, so the loop has to look for
  // fatal failures itself.
  for (int i = 0; i < 110 && !HasFatalFailure(); ++i) {
    std::string what;
    step(rng, &what);
    ASSERT_FALSE(HasFatalFailure()) << "step " << i << ": " << what;
    check(rng, "step " + std::to_string(i) + ": " + what);
  }
  ASSERT_FALSE(HasFatalFailure());

  // Opened exclusively in both modes, for the rebuild that follows.
  reopen(true);
  check(rng, "after reopening from disk");
  // Read before the rebuild, to show that the index file already had content on disk.
  const std::string before = testing_support::read_bytes(folder_.file("parts.cdx"));
  ASSERT_TRUE(ok(table::rebuild_index(*t_, folder_.compiler())));
  check(rng, "after rebuild");
  EXPECT_FALSE(before.empty());
  // The rebuilt file holds the same tags, expressions and options.
  auto defs = table::tag_definitions(*t_);
  ASSERT_TRUE(ok(defs));
  ASSERT_EQ(defs->size(), model_tags().size());
  for (size_t i = 0; i < defs->size(); ++i) {
    // Compared by position, so the rebuild must also keep the order in which the tags were
    // created.
    EXPECT_EQ((*defs)[i].name, model_tags()[i].name);
    EXPECT_EQ((*defs)[i].descending, model_tags()[i].descending);
    EXPECT_EQ((*defs)[i].kind, model_tags()[i].kind);
  }
  // Still maintained after the rebuild.
  append(rng);
  check(rng, "append after rebuild");
}

// Three scenarios in two modes give six runs. Names are built from seed and mode alone, as in
// seed77_shared, so each scenario needs its own seed.
INSTANTIATE_TEST_SUITE_P(Seeds, TableIndexModel,
                         ::testing::Combine(::testing::Values(Scenario{1, 25},
                                                              Scenario{20240305, 25},
                                                              Scenario{77, 300}),
                                            ::testing::Bool()),
                         [](const auto& p) {
                           return "seed" + std::to_string(std::get<0>(p.param).seed) +
                                  (std::get<1>(p.param) ? "_shared" : "_exclusive");
                         });

}  // namespace
