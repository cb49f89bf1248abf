// Reading the third-party sample memo files: every pointer of the sample table is
// followed, and the memos are compared with an independent reader where one is
// installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/core/env.h"
#include "platform/table/memo_file.h"
#include "tests/platform/memo/memo_test_util.h"
#include "tests/support/test_util.h"

namespace memo_test {

std::vector<uint32_t> memo_pointers(const std::string& dbf, const std::string& field) {
  auto le16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(dbf[at]) |
                                 (static_cast<unsigned char>(dbf[at + 1]) << 8));
  };
  auto le32 = [&](size_t at) { return le16(at) | (le16(at + 2) << 16); };
  const uint32_t count = le32(4);
  const uint32_t header = le16(8);
  const uint32_t reclen = le16(10);
  uint32_t offset = 1;  // after the deleted flag
  uint32_t width = 0;
  for (size_t d = 32; d + 32 <= header && dbf[d] != '\r'; d += 32) {
    const std::string name(dbf.c_str() + d);
    const auto w = static_cast<unsigned char>(dbf[d + 16]);
    if (name == field) {
      width = w;
      break;
    }
    // A C field wider than 255 keeps the high byte of its width in the decimals byte.
    offset += dbf[d + 11] == 'C' ? w + 256u * static_cast<unsigned char>(dbf[d + 17]) : w;
  }
  std::vector<uint32_t> out;
  if (width == 0) {
    ADD_FAILURE() << "no field " << field;
    return out;
  }
  for (uint32_t r = 0; r < count; ++r) {
    const size_t at = header + size_t{r} * reclen + offset;
    if (width == 4) {
      out.push_back(le32(at));
    } else {
      const std::string text = dbf.substr(at, width);
      const auto first = text.find_first_not_of(' ');
      out.push_back(first == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(text)));
    }
  }
  return out;
}

}  // namespace memo_test

namespace {

using table::MemoFile;
using table::MemoKind;
using testing_support::read_bytes;
using testing_support::sample;

struct SampleCase {
  const char* stem;
  const char* memo_ext;
  MemoKind kind;
  const char* field;
  uint32_t block_size;
  uint32_t next_free;
  size_t non_empty;              // memos the field points to
  uint32_t first_block;          // the first pointer that is not empty
  std::vector<size_t> first_lengths;  // of the first non-empty memos, in record order
  std::string first_data;        // prefix of the first memo
};


void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.stem; }

class MemoSampleTest : public testing::TestWithParam<SampleCase> {};

TEST_P(MemoSampleTest, FollowsEveryPointerOfTheTable) {
  SKIP_WITHOUT_SAMPLES();
  const SampleCase& c = GetParam();
  const std::string stem = c.stem;
  auto memo = MemoFile::open(*core::posix_env(), sample(stem + c.memo_ext), c.kind, false);
  ASSERT_TRUE(memo.ok()) << memo.status().to_string();
  EXPECT_EQ((*memo)->block_size(), c.block_size);
  auto next = (*memo)->next_free();
  ASSERT_TRUE(next.ok()) << next.status().to_string();
  EXPECT_EQ(*next, c.next_free);

  const auto pointers = memo_test::memo_pointers(read_bytes(sample(stem + ".dbf")), c.field);
  ASSERT_FALSE(pointers.empty());
  const auto first_used = std::find_if(pointers.begin(), pointers.end(),
                                       [](uint32_t p) { return p != 0; });
  ASSERT_NE(first_used, pointers.end());
  EXPECT_EQ(*first_used, c.first_block);
  std::vector<size_t> lengths;
  std::string first;
  for (const uint32_t block : pointers) {
    if (block == 0) {
      continue;
    }
    auto blob = (*memo)->read(block);
    ASSERT_TRUE(blob.ok()) << "block " << block << ": " << blob.status().to_string();
    EXPECT_EQ(blob->type, 1u);
    EXPECT_LT(block, c.next_free);
    if (lengths.empty()) {
      first = blob->data;
    }
    lengths.push_back(blob->data.size());
  }
  EXPECT_EQ(lengths.size(), c.non_empty);
  ASSERT_GE(lengths.size(), c.first_lengths.size());
  EXPECT_EQ(std::vector<size_t>(lengths.begin(), lengths.begin() + c.first_lengths.size()),
            c.first_lengths);
  EXPECT_EQ(first.substr(0, c.first_data.size()), c.first_data);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, MemoSampleTest,
    testing::Values(
        // Block 64, the file ends inside its last block (36 179 < 566 × 64).
        SampleCase{"f5_975rows", ".fpt", MemoKind::kFpt, "OBSE", 64, 566, 211, 8,
                   {2752, 124, 784, 57, 1062}, ""},
        // Block 512, not padded either.
        SampleCase{"f5_block512", ".fpt", MemoKind::kFpt, "NOTEMEMO", 512, 6, 5, 1,
                   {46, 35, 21, 445, 445}, "He will call us on the 18th"},
        // Block size 1: memos back to back from byte 512; the last one is one blank.
        SampleCase{"native_memo_bs1", ".fpt", MemoKind::kFpt, "NOTES", 1, 2870, 4, 512,
                   {17, 49, 2241, 1}, "Some notes here\r\n"},
        SampleCase{"83_dbt3", ".dbt", MemoKind::kDbt3, "DESC", 512, 79, 67, 1,
                   {524, 1268, 532, 285, 341}, "Our Original assortment"},
        // The stored length (header included) ends each memo, not the 1F filler: memo
        // 5 is "Fifth memo" (length 18) although "o\n" of an older text follows it.
        SampleCase{"8b_dbt4", ".dbt", MemoKind::kDbt4, "MEMO", 512, 10, 9, 1,
                   {12, 11, 11, 11, 10, 10, 12, 10, 11}, "First memo\r\n"}),
    [](const testing::TestParamInfo<SampleCase>& p) { return std::string(p.param.stem); });

TEST(MemoSampleTest, LastMemoOfAnUnpaddedFileEndsAtTheFileEnd) {
  SKIP_WITHOUT_SAMPLES();
  // native_memo_bs1's last memo is the single blank at block 2861 (2870 - 9).
  auto memo = MemoFile::open(*core::posix_env(), sample("native_memo_bs1.fpt"), MemoKind::kFpt,
                             false);
  ASSERT_TRUE(memo.ok()) << memo.status().to_string();
  auto blob = (*memo)->read(2861);
  ASSERT_TRUE(blob.ok()) << blob.status().to_string();
  EXPECT_EQ(blob->data, " ");
  // One block further the header would run past the end.
  EXPECT_TRUE((*memo)->read(2863).status().is(core::StatusCode::kCorruption));
}

// ---- Comparison with dbfread -------------------------------------------------------

struct OracleCase {
  const char* stem;
  const char* memo_ext;
  MemoKind kind;
};


// "FIELDS name…" (the memo fields in table order), then every non-empty memo of every
// record as a "FIELD BLOCK HEX" line, as dbfread reads them (latin-1 maps bytes one to
// one, so text memos come back as their bytes).
std::string oracle_dump(const std::string& dbf, const testing_support::TempDir& dir) {
  const std::string script = dir.file("dump.py");
  testing_support::write_bytes(script, R"(import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='latin1')
raw = dbfread.DBF(sys.argv[1], raw=True)
names = [f.name for f in t.fields if f.type in 'MGP']
print('FIELDS', *names)
for rec, rr in zip(t, raw):
    for n in names:
        v = rec[n]
        if not v:
            continue
        p = rr[n]
        block = int.from_bytes(p, 'little') if len(p) == 4 else int(p)
        data = v if isinstance(v, bytes) else v.encode('latin1')
        print(n, block, data.hex())
)");
  const std::string cmd = "/usr/bin/python3 " + script + " " + dbf + " 2>&1";
  std::string out;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) {
    out.append(buf, n);
  }
  pclose(pipe);
  return out;
}

bool have_dbfread() {
  return std::filesystem::exists("/usr/bin/python3") &&
         std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0;
}

std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.stem; }

class MemoOracleTest : public testing::TestWithParam<OracleCase> {};

TEST_P(MemoOracleTest, EveryMemoMatchesDbfread) {
  SKIP_WITHOUT_SAMPLES();
  if (!have_dbfread()) {
    GTEST_SKIP() << "python3-dbfread is not installed";
  }
  const OracleCase& c = GetParam();
  const std::string stem = c.stem;
  const std::string dbf_path = sample(stem + ".dbf");
  testing_support::TempDir dir;
  const std::string expected = oracle_dump(dbf_path, dir);
  ASSERT_FALSE(expected.empty());

  // The first line names the memo fields in table order.
  std::istringstream lines(expected);
  std::string word;
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  std::istringstream names(line);
  names >> word;
  ASSERT_EQ(word, "FIELDS");
  std::vector<std::string> fields;
  while (names >> word) {
    fields.push_back(word);
  }
  ASSERT_FALSE(fields.empty());

  auto memo = MemoFile::open(*core::posix_env(), sample(stem + c.memo_ext), c.kind, false);
  ASSERT_TRUE(memo.ok()) << memo.status().to_string();
  const std::string dbf = read_bytes(dbf_path);
  std::vector<std::vector<uint32_t>> pointers;
  for (const auto& f : fields) {
    pointers.push_back(memo_test::memo_pointers(dbf, f));
  }
  std::string ours = line + "\n";
  for (size_t r = 0; r < pointers[0].size(); ++r) {
    for (size_t f = 0; f < fields.size(); ++f) {
      const uint32_t block = pointers[f][r];
      if (block == 0) {
        continue;
      }
      auto blob = (*memo)->read(block);
      ASSERT_TRUE(blob.ok()) << blob.status().to_string();
      if (blob->data.empty()) {
        continue;
      }
      ours += fields[f] + " " + std::to_string(block) + " " + hex(blob->data) + "\n";
    }
  }
  EXPECT_EQ(ours, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, MemoOracleTest,
    testing::Values(OracleCase{"f5_975rows", ".fpt", MemoKind::kFpt},
                    OracleCase{"f5_block512", ".fpt", MemoKind::kFpt},
                    OracleCase{"f5_alltypes", ".fpt", MemoKind::kFpt},
                    OracleCase{"native_memo_bs1", ".fpt", MemoKind::kFpt},
                    OracleCase{"native_calls", ".fpt", MemoKind::kFpt},
                    OracleCase{"native_employees", ".fpt", MemoKind::kFpt},
                    OracleCase{"30_memo", ".fpt", MemoKind::kFpt},
                    // Not 8b_dbt4: dbfread ends dBase IV memos at a 1F byte rather than
                    // at their stored length, and so returns leftovers of older texts.
                    OracleCase{"83_dbt3", ".dbt", MemoKind::kDbt3}),
    [](const testing::TestParamInfo<OracleCase>& p) { return std::string(p.param.stem); });

}  // namespace
