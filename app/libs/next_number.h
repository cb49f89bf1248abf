// libs/next_number: the width-keeping next number, the one rule of every number
// counter of the system (garage requisitions, and each counter table added later),
// and the draw of a number from a counter record under that record's lock.
//
// A counter stores the last number it issued as text, left-aligned in a fixed-width
// field. The stored text's leading zeros and leading blanks are part of the number's
// form and fix the form of every later number:
//
//   stored   next      stored   next      stored   next
//   00123    00124     0999     1000      000      001
//   "  123"  "  124"   " 999"   1000      A12      001   (no number: reads as 0)
//   " 0123"  " 0124"   "  999"  " 1000"   12A      013   (reading stops at the A)
//   00999    01000     123      124       -5       none  (when negatives stop)
//
// Counters differ only in the table and field they read, the width of the field that
// receives the number, and whether a negative reading stops the draw; those are the
// NumberRule. Two choices are this system's own: a next number with more digits than
// the stored text is wide (999, or a blank counter) widens as far as the receiving
// width allows, so a blank counter issues "1"; one that would outgrow the receiving
// width is not issued (kFull).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/status.h"
#include "platform/data/direct_write.h"
#include "platform/table/table.h"

namespace libs {

struct NumberRule {
  // The width of the field that receives the number, and the most it may grow to.
  size_t width = 10;
  // Whether a stored text that reads as negative stops the draw.
  bool negative_stops = true;
};

struct NextNumber {
  enum class Outcome {
    kIssued,    // `text` is the next number
    kNegative,  // the stored text reads as negative and the rule stops there
    kFull,      // the next number does not fit the receiving width
  };
  Outcome outcome = Outcome::kIssued;
  // The next number as stored: the stored text's width (without its trailing blanks),
  // or wider when the carry widened it. Empty unless kIssued.
  std::string text;

  bool issued() const { return outcome == Outcome::kIssued; }
};

// The number after the stored text `stored` (trailing blanks are not part of it).
// Its value is read as VAL() reads text: leading blanks skipped, an optional sign,
// digits and an optional point with digits, up to the first other character (no
// number: 0). The next number is that value plus one rounded to a whole number, its
// digits given the leading zeros that keep the stored text's length without blanks,
// then the leading blanks that keep its width.
NextNumber next_number(std::string_view stored, const NumberRule& rule);

// `text` followed by blanks up to `width` (cut to `width` when longer).
std::string padded(std::string_view text, size_t width);

// Draws the next number of the counter held in text field `field` of record `recno`
// of `table`: under the record's lock (retried as `retry` says), the record is read
// again from the file, so that the number another workstation stored a moment ago is
// the one increased; an issued number is stored into the field (left-aligned, blanks
// behind it) before the lock is released. The receiving width is at most the field's.
// Nothing is written unless the outcome is kIssued. Failures, with nothing written:
// kLocked when the lock cannot be had; kInvalidArgument for a field that is not text;
// the table's read and write failures (kNotFound for a record that does not exist).
core::Result<NextNumber> draw_number(table::Table& table, uint32_t recno, size_t field,
                                     NumberRule rule, const data::LockRetry& retry = {});

}  // namespace libs
