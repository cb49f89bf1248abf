// The update appended to the file:
//   N 0 obj  << /Title <FEFF...> /Creator ... /Subject ... /Producer ... >>  endobj
//   xref  N 1  <offset, 10 digits> 00000 n
//   trailer << /Size S /Root R /Info N 0 R /Prev <offset of the previous xref> >>
//   startxref <offset of the new xref>  %%EOF
// N is the number of the old information dictionary when there is one, else the old
// /Size (S becomes N + 1). Texts are written as UTF-16BE hex strings with a byte-order
// mark, so no character needs escaping.
#include "platform/report/pdf_info.h"

#include <cctype>
#include <cstdio>
#include <optional>

namespace report {
namespace {

using core::Result;
using core::Status;

// The Unicode code points of UTF-8 text; malformed bytes become U+FFFD.
std::u32string decode_utf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The leading bits of the first byte tell how many continuation bytes follow: 0 to 3, or -1
    // for a byte that cannot start a character.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= s.size())) {
      out += U'\uFFFD';
      // Only one byte is skipped after an error, so decoding picks up again at the next valid
      // start byte.
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3
    // continuation bytes.
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp > 0x10FFFF) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += cp;
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string pdf_text(const std::string& utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "<FEFF";
  auto unit = [&](unsigned u) {
    for (int shift = 12; shift >= 0; shift -= 4) {
      out += kHex[(u >> shift) & 15];
    }
  };
  for (char32_t cp : decode_utf8(utf8)) {
    if (cp >= 0x10000) {
      // Code points above U+FFFF need a surrogate pair. U+1F600 leaves v = 0xF600, which gives
      // D83D and DE00.
      const unsigned v = static_cast<unsigned>(cp) - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(static_cast<unsigned>(cp));
    }
  }
  return out + ">";
}

// The integer after `key` (and blanks) inside [from, to); nullopt when absent.
std::optional<long long> int_after(const std::string& s, const std::string& key, size_t from,
                                   size_t to, size_t* end = nullptr) {
  const size_t at = s.find(key, from);
  if (at == std::string::npos || at >= to) {
    return std::nullopt;
  }
  size_t i = at + key.size();
  while (i < to && std::isspace(static_cast<unsigned char>(s[i]))) {
    ++i;
  }
  const size_t start = i;
  long long v = 0;
  // Eighteen digits always fit in a long long, so the sum cannot overflow; further digits are left
  // unread.
  while (i < to && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 18) {
    v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (i == start) {
    return std::nullopt;
  }
  if (end != nullptr) {
    *end = i;
  }
  return v;
}

std::string two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

// Reads what it needs from the last trailer, then appends the new object, its cross-reference
// section and a trailer, in that order, because each later part records the byte offset of an
// earlier one. An empty field of `info` is left out of the new dictionary, not copied from the old
// one.
Result<std::string> with_pdf_info(std::string pdf, const PdfInfo& info) {
  // Searches from the end, because a file that was already updated has several of these and the
  // last one is in force.
  const size_t startxref = pdf.rfind("startxref");
  if (startxref == std::string::npos) {
    return Status::Corruption("PDF: no startxref in the last " + std::to_string(pdf.size()) +
                              " bytes");
  }
  const auto prev = int_after(pdf, "startxref", startxref, pdf.size());
  if (!prev) {
    return Status::Corruption("PDF: no offset after startxref at offset " +
                              std::to_string(startxref));
  }
  const size_t trailer = pdf.rfind("trailer", startxref);
  if (trailer == std::string::npos) {
    return Status::Unsupported("PDF: no trailer (a cross-reference stream) before offset " +
                               std::to_string(startxref));
  }
  const auto size = int_after(pdf, "/Size", trailer, startxref);
  size_t root_end = 0;
  const auto root = int_after(pdf, "/Root", trailer, startxref, &root_end);
  if (!size || !root) {
    return Status::Corruption("PDF: the trailer at offset " + std::to_string(trailer) +
                              " has no /Size or /Root");
  }
  // Continues right after the object number of /Root: in "/Root 1 0 R" this reads the 0, the
  // generation.
  const auto root_gen = int_after(pdf, " ", root_end, startxref);
  const auto old_info = int_after(pdf, "/Info", trailer, startxref);
  std::string id;  // the file identifier, which every trailer carries on
  const size_t id_at = pdf.find("/ID", trailer);
  // The identifier is copied as raw text up to its closing bracket, and only when it lies wholly
  // inside this trailer.
  if (id_at != std::string::npos && id_at < startxref) {
    const size_t close = pdf.find(']', id_at);
    if (close != std::string::npos && close < startxref) {
      id = pdf.substr(id_at, close + 1 - id_at) + "\n";
    }
  }
  // Reusing the old number makes the new object replace the old dictionary. Without one, /Size 12
  // means numbers 0 to 11 are taken, so the new object is 12 and /Size becomes 13.
  const long long number = old_info ? *old_info : *size;
  const long long new_size = old_info ? *size : *size + 1;

  if (!pdf.empty() && pdf.back() != '\n') {
    pdf += '\n';
  }
  // Taken after the line break is added, since the cross-reference entry must hold the exact
  // offset where "N 0 obj" begins.
  const size_t object_at = pdf.size();
  std::string obj = std::to_string(number) + " 0 obj\n<<\n";
  if (!info.title.empty()) {
    obj += "/Title " + pdf_text(info.title) + "\n";
  }
  if (!info.creator.empty()) {
    obj += "/Creator " + pdf_text(info.creator) + "\n";
  }
  if (!info.subject.empty()) {
    obj += "/Subject " + pdf_text(info.subject) + "\n";
  }
  if (!info.producer.empty()) {
    obj += "/Producer " + pdf_text(info.producer) + "\n";
  }
  if (!info.created.empty() && info.created.date().in_range()) {
    const core::Date& d = info.created.date();
    // Splits the time of day: 45296 seconds become 12, 34 and 56, each padded to two digits.
    const int64_t s = info.created.millis() / 1000;
    obj += "/CreationDate (D:" + std::to_string(d.year()) + two(d.month()) + two(d.day()) +
           two(static_cast<int>(s / 3600)) + two(static_cast<int>(s / 60 % 60)) +
           two(static_cast<int>(s % 60)) + ")\n";
  }
  obj += ">>\nendobj\n";
  pdf += obj;

  const size_t xref_at = pdf.size();
  char entry[32];
  // A cross-reference entry must be exactly 20 bytes, because readers find entries by
  // multiplication; the two-character line end completes that length.
  std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", object_at);
  pdf += "xref\n" + std::to_string(number) + " 1\n" + entry;
  // /Prev chains to the earlier cross-reference section, through which readers find the objects
  // that were not replaced. The final startxref has to point at the "xref" keyword just written.
  pdf += "trailer\n<<\n/Size " + std::to_string(new_size) + "\n/Root " + std::to_string(*root) +
         " " + std::to_string(root_gen.value_or(0)) + " R\n/Info " + std::to_string(number) +
         " 0 R\n" + id + "/Prev " + std::to_string(*prev) + "\n>>\nstartxref\n" +
         std::to_string(xref_at) + "\n%%EOF\n";
  return pdf;
}

}  // namespace report
