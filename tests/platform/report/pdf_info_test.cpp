/*
 * Checks that with_pdf_info adds document information to a PDF by appending to it, leaving the old
 * bytes alone. A small PDF is built in memory, extended, and the appended part is followed the way
 * a reader would: from the last startxref to the new table, and from there to the rewritten
 * object. Inputs without a usable table or trailer must be refused with a matching status.
 */
#include "platform/report/pdf_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A small valid PDF with a classic cross-reference table, offsets computed.
std::string small_pdf() {
  std::string pdf = "%PDF-1.4\n";
  // Byte offset of each object; entry 0 belongs to object 1.
  std::vector<size_t> at;
  auto obj = [&](const std::string& body) {
    at.push_back(pdf.size());
    pdf += std::to_string(at.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // The order fixes the numbers 1, 2 and 3, which the references "2 0 R", "1 0 R" and "3 0 R"
  // repeat by hand.
  obj("<< /Type /Catalog /Pages 2 0 R >>");
  obj("<< /Type /Pages /Kids [] /Count 0 >>");
  obj("<< /Producer (old producer) /Title (old) >>");
  const size_t xref = pdf.size();
  // Four entries: the free object 0 and the three above. Each must take exactly 20 bytes, line
  // ending included, since readers find entries by multiplying.
  pdf += "xref\n0 4\n0000000000 65535 f\r\n";
  for (size_t a : at) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", a);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size 4 /Root 1 0 R /Info 3 0 R /ID [<0A0B> <0A0B>] >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

TEST(PdfInfo, AppendsAnIncrementalUpdate) {
  const std::string old = small_pdf();
  report::PdfInfo info;
  info.title = "RMAUDIT3";
  info.creator = "Owl County";
  info.subject = "Pdf Output";
  // 3,723,000 milliseconds are 1 h 2 min 3 s, hence 010203 in the expected date.
  info.created = core::DateTime(core::Date::from_ymd(2024, 3, 4).value(), 3'723'000);
  auto pdf = report::with_pdf_info(old, info);
  ASSERT_TRUE(pdf.ok()) << pdf.status().to_string();
  ASSERT_EQ(pdf->compare(0, old.size(), old), 0);  // the old bytes stay as they are
  // Searching only the appended part keeps the old trailer from satisfying the checks below.
  const std::string update = pdf->substr(old.size());

  // "Pdf Output" in UTF-16BE with a byte-order mark.
  EXPECT_NE(update.find("/Subject <FEFF0050006400660020004F00750074007000750074>"),
            std::string::npos)
      << update;
  EXPECT_NE(update.find("/CreationDate (D:20240304010203)"), std::string::npos);
  EXPECT_NE(update.find("/Root 1 0 R"), std::string::npos);
  EXPECT_NE(update.find("/Info 3 0 R"), std::string::npos);
  // Still 4, because the information object keeps number 3 instead of taking a new one.
  EXPECT_NE(update.find("/Size 4"), std::string::npos);
  EXPECT_NE(update.find("/ID [<0A0B> <0A0B>]"), std::string::npos);
  EXPECT_NE(update.find("/Prev " + std::to_string(old.find("xref"))), std::string::npos);

  // The new startxref points at the new section, whose one entry points at object 3.
  const size_t sx = pdf->rfind("startxref\n");
  // Skips the 10 characters of "startxref" and its line break; stoul then stops at the first
  // non-digit.
  const size_t xref = std::stoul(pdf->substr(sx + 10));
  ASSERT_EQ(pdf->compare(xref, 9, "xref\n3 1\n"), 0);
  const size_t obj = std::stoul(pdf->substr(xref + 9, 10));
  EXPECT_EQ(pdf->compare(obj, 8, "3 0 obj\n"), 0);
}

// The first input has no startxref at all. In the others offset 9 is the byte just after the
// header line, where no xref table stands, and the last has a trailer without /Root.
TEST(PdfInfo, RefusesFilesItCannotExtend) {
  EXPECT_EQ(report::with_pdf_info("%PDF-1.4\n", {}).status().code(), core::StatusCode::kCorruption);
  EXPECT_EQ(report::with_pdf_info("%PDF-1.5\nstartxref\n9\n%%EOF", {}).status().code(),
            core::StatusCode::kUnsupported);
  EXPECT_EQ(report::with_pdf_info("%PDF-1.4\ntrailer << /Size 3 >>\nstartxref\n9\n%%EOF", {})
                .status()
                .code(),
            core::StatusCode::kCorruption);
}

}  // namespace
