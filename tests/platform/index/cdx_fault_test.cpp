// Fault loops: every update is run again failing its 1st, 2nd, ... write (whole, then
// torn in half). The failure is reported; the file, reopened, holds the old contents,
// the new ones, or damage that verify() reports (never silently wrong contents for
// whole-write failures); a rebuild always recovers. A failed whole-file rebuild leaves
// the old file untouched and no temporary file behind.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "platform/table/cdx_file.h"
#include "tests/platform/index/cdx_test_util.h"

namespace {

using cdx_test::char_tag;
using cdx_test::must;
using table::CdxFile;
using table::IndexEntry;

constexpr char kPath[] = "/f/t.cdx";
using Contents = std::map<std::string, std::vector<IndexEntry>>;  // tag -> entries

struct Op {
  const char* name;
  std::function<core::Status(CdxFile&)> run;
};

class CdxFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(base_.create_dir("/f"));
    auto cdx = must(CdxFile::create(base_, kPath));
    ASSERT_NE(cdx, nullptr);
    ASSERT_OK(cdx->create_tag(char_tag("A", 30)));
    ASSERT_OK(cdx->create_tag(char_tag("B", 8)));
    table::KeyList keys;
    for (uint32_t r = 1; r <= 120; ++r) {
      keys.emplace_back("key " + std::to_string(r * 13 % 120) + std::string(r % 9, '-'), r);
    }
    ASSERT_OK(cdx->build_tag("A", keys));
    ASSERT_OK(cdx->build_tag("B", {{"x", 1}, {"y", 2}}));
    original_ = cdx_test::file_bytes(base_, kPath);
  }

  Contents contents(CdxFile& cdx) {
    Contents out;
    for (const char* tag : {"A", "B", "C"}) {
      auto e = cdx.entries(tag);
      if (e.ok()) {
        out[tag] = *e;
      }
    }
    return out;
  }

  // Opens and declares tag B (key length 8, which could also be a number).
  std::unique_ptr<CdxFile> open_declared(core::Env& env) {
    auto cdx = must(CdxFile::open(env, kPath));
    if (cdx != nullptr) {
      EXPECT_OK(cdx->set_key_type("B", table::KeyType::kCharacter));
    }
    return cdx;
  }

  void restore() { ASSERT_TRUE(core::write_file_atomic(base_, kPath, original_).ok()); }

  // The state reopened from disk: contents, or the damage verify() found.
  core::Result<Contents> reopened_state() {
    auto cdx = CdxFile::open(base_, kPath);
    if (!cdx.ok()) {
      return cdx.status();
    }
    auto tags = (*cdx)->tags();
    INV_RETURN_IF_ERROR(tags.status());
    for (const auto& t : *tags) {
      INV_RETURN_IF_ERROR((*cdx)->verify(t.name));
    }
    return contents(**cdx);
  }

  core::MemoryEnv base_;
  std::string original_;
};

TEST_F(CdxFaultTest, FailedWritesLeaveOldNewOrDetectedDamage) {
  const std::vector<Op> ops = {
      {"insert splitting leaves",
       [](CdxFile& f) {
         auto batch = f.begin_batch();
         INV_RETURN_IF_ERROR(batch.status());
         for (uint32_t r = 200; r < 260; ++r) {
           INV_RETURN_IF_ERROR(f.insert("A", "key 5" + std::to_string(r), r));
         }
         return batch->commit();
       }},
      {"insert at the end", [](CdxFile& f) { return f.insert("A", "zzz", 999); }},
      {"remove emptying leaves",
       [](CdxFile& f) {
         auto batch = f.begin_batch();
         INV_RETURN_IF_ERROR(batch.status());
         auto entries = f.entries("A");
         INV_RETURN_IF_ERROR(entries.status());
         for (size_t i = 0; i < 60; ++i) {
           INV_RETURN_IF_ERROR(f.remove("A", (*entries)[i].key, (*entries)[i].recno));
         }
         return batch->commit();
       }},
      {"rebuild a tag",
       [](CdxFile& f) {
         return f.build_tag("B", {{"p", 5}, {"q", 6}, {"r", 7}});
       }},
      {"create a tag", [](CdxFile& f) { return f.create_tag(char_tag("C", 4)); }},
      {"drop a tag", [](CdxFile& f) { return f.drop_tag("A"); }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    // The contents before and after, and the number of writes the update makes.
    restore();
    Contents before, after;
    int mutations = 0;
    {
      core::FaultEnv env(&base_);
      auto cdx = open_declared(env);
      ASSERT_NE(cdx, nullptr);
      before = contents(*cdx);
      env.reset();
      ASSERT_OK(op.run(*cdx));
      mutations = env.mutation_count();
      after = contents(*cdx);
    }
    ASSERT_GT(mutations, 0);
    for (const bool torn : {false, true}) {
      for (int i = 1; i <= mutations; ++i) {
        SCOPED_TRACE(std::string(torn ? "torn " : "") + "write " + std::to_string(i));
        restore();
        core::FaultEnv env(&base_);
        auto cdx = open_declared(env);
        ASSERT_NE(cdx, nullptr);
        env.fail_at(i, torn);
        const core::Status s = op.run(*cdx);
        EXPECT_TRUE(env.fired());
        EXPECT_FALSE(s.ok());
        auto state = reopened_state();
        if (state.ok()) {
          // The handle that failed re-reads the file rather than trusting its pages.
          EXPECT_TRUE(contents(*cdx) == *state);
        }
        cdx.reset();
        if (!torn) {
          if (state.ok()) {
            EXPECT_TRUE(*state == before || *state == after);
          } else {
            EXPECT_EQ(state.status().code(), core::StatusCode::kCorruption)
                << state.status().to_string();
          }
        }
        // A rebuild from the intended contents always gives a sound index.
        std::vector<CdxFile::TagBuild> builds;
        for (const auto& [tag, entries] : after) {
          table::KeyList keys;
          for (const IndexEntry& e : entries) {
            keys.emplace_back(e.key, e.recno);
          }
          builds.push_back({char_tag(tag, tag == "A" ? 30 : tag == "B" ? 8 : 4), keys});
        }
        ASSERT_OK(CdxFile::write_new(base_, kPath, builds));
        auto rebuilt = reopened_state();
        ASSERT_TRUE(rebuilt.ok()) << rebuilt.status().to_string();
        EXPECT_TRUE(*rebuilt == after);
      }
    }
  }
}

TEST_F(CdxFaultTest, FailedRebuildLeavesTheOldFile) {
  const std::vector<CdxFile::TagBuild> builds = {{char_tag("NEW", 6), {{"a", 1}, {"b", 2}}}};
  int mutations = 0;
  {
    core::FaultEnv env(&base_);
    env.reset();
    ASSERT_OK(CdxFile::write_new(env, kPath, builds));
    mutations = env.mutation_count();
  }
  for (int i = 1; i <= mutations; ++i) {
    SCOPED_TRACE("mutation " + std::to_string(i));
    restore();
    core::FaultEnv env(&base_);
    env.fail_at(i);
    EXPECT_FALSE(CdxFile::write_new(env, kPath, builds).ok());
    EXPECT_EQ(cdx_test::file_bytes(base_, kPath), original_);
    EXPECT_EQ(base_.list("/f").value().size(), 1u);
  }
}

}  // namespace
