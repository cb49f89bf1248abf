// The sort of bulk builds: the in-memory radix sort of small items, the runs of a
// KeyCollector on its scratch file, and their merge.
//
// The sort orders small items (the first 8 key bytes as a number, the record number,
// the key's index) with a stable radix sort and refines runs of equal heads by the
// next 8 bytes.
#include "platform/table/cdx_sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "platform/table/cdx_node.h"

namespace table {

namespace cdx {

namespace {

// A hint that `p` will be read soon: the sort and the merge read keys in an order
// unrelated to their place in memory.
inline void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// How many items ahead of the one being read the prefetch runs.
constexpr size_t kPrefetchAhead = 16;

// The 8 key bytes at `at` as a big-endian number; bytes past the key count as 0.
uint64_t key_chunk(const uint8_t* key, size_t key_len, size_t at) {
  // Big-endian loading makes an integer comparison agree with an unsigned byte comparison of the
  // same 8 bytes.
  if (at + 8 <= key_len) {
    return load_be64(key + at);
  }
  // For a 10-byte key at offset 8, the last two bytes land in the top 16 bits and the rest is 0.
  // All keys have one length, so the filler is the same for each and cannot change their order.
  uint64_t v = 0;
  for (size_t i = at; i < at + 8; ++i) {
    v = (v << 8) | (i < key_len ? key[i] : 0);
  }
  return v;
}

// Works from the front of the key in 8-byte steps, reordering only the items and never the keys.
// Equal keys end up in record order only if the items arrive in ascending record order, since the
// radix passes do not look at recno.
class KeySorter {
 public:
  KeySorter(const uint8_t* base, size_t key_len, size_t stride, std::vector<SortItem>& items)
      : base_(base), kl_(key_len), stride_(stride), items_(items) {}

  void sort() {
    for (SortItem& it : items_) {
      it.head = key_chunk(key_of(it), kl_, 0);
    }
    sort_range(0, items_.size(), 0);
  }

 private:
  // Below this many items a comparison sort is cheaper than the radix passes.
  static constexpr size_t kRadixMin = 256;

  const uint8_t* key_of(const SortItem& it) const { return base_ + size_t{it.index} * stride_; }

  // items_[lo, hi) share their key bytes before `at`; their heads hold bytes [at, at + 8).
  void sort_range(size_t lo, size_t hi, size_t at) {
    SortItem* first = items_.data() + lo;
    SortItem* last = items_.data() + hi;
    if (hi - lo < kRadixMin) {
      // Key bytes beyond the head: 12 for a 20-byte key at offset 0, none for a 10-byte key at
      // offset 8, where the head already covers the end.
      const size_t rest = kl_ > at + 8 ? kl_ - at - 8 : 0;
      std::sort(first, last, [&](const SortItem& a, const SortItem& b) {
        if (a.head != b.head) {
          return a.head < b.head;
        }
        // Compares all the remaining bytes at once, so a small range is finished here without
        // further recursion.
        if (rest != 0) {
          const int c = compare_bytes(key_of(a) + at + 8, key_of(b) + at + 8, rest);
          if (c != 0) {
            return c < 0;
          }
        }
        // std::sort is not stable, so the record order has to be asked for explicitly.
        return a.recno < b.recno;
      });
      return;
    }
    radix(first, hi - lo);
    if (at + 8 >= kl_) {
      return;  // equal heads are equal keys, already in record order
    }
    // Heads of a group are overwritten only after its end b is found, and those from b on are
    // still the old ones, so the search for the next group stays valid.
    for (size_t a = lo; a < hi;) {
      size_t b = a + 1;
      while (b < hi && items_[b].head == items_[a].head) {
        ++b;
      }
      // A single item is already in place and needs no more key bytes.
      if (b - a > 1) {
        for (size_t k = a; k < b; ++k) {
          if (k + kPrefetchAhead < b) {
            prefetch(key_of(items_[k + kPrefetchAhead]) + at + 8);
          }
          items_[k].head = key_chunk(key_of(items_[k]), kl_, at + 8);
        }
        // tmp_ can be shared by all levels because radix is done with it before the recursion
        // starts.
        sort_range(a, b, at + 8);
      }
      a = b;
    }
  }

  // Stable LSD radix sort by head, one pass per byte, skipping bytes all items share.
  void radix(SortItem* items, size_t n) {
    // One read fills all eight histograms, which is possible because reordering the items does not
    // change how often a byte value occurs.
    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (size_t i = 0; i < n; ++i) {
      const uint64_t h = items[i].head;
      for (size_t d = 0; d < 8; ++d) {
        ++counts[d][(h >> (8 * d)) & 0xFF];
      }
    }
    // Subranges are never larger than the range they came from, so deeper calls reuse the buffer
    // as it is.
    if (tmp_.size() < n) {
      tmp_.resize(n);
    }
    SortItem* src = items;
    SortItem* dst = tmp_.data();
    for (size_t d = 0; d < 8; ++d) {
      std::array<uint32_t, 256>& c = counts[d];
      // If all items share this byte, any one of them names the full bucket. items[0] will do even
      // after swaps, because between passes both roles of the array hold complete sets of the
      // items.
      if (c[(items[0].head >> (8 * d)) & 0xFF] == n) {
        continue;
      }
      // Turns counts into start positions: 3, 0, 2 becomes 0, 3, 3.
      uint32_t sum = 0;
      for (uint32_t& v : c) {
        const uint32_t here = v;
        v = sum;
        sum += here;
      }
      // Reading forwards and filling each bucket upwards keeps equal bytes in their earlier order,
      // on which the later passes depend.
      for (size_t i = 0; i < n; ++i) {
        dst[c[(src[i].head >> (8 * d)) & 0xFF]++] = src[i];
      }
      std::swap(src, dst);
    }
    // After an odd number of passes the result lies in tmp_ and has to be copied back.
    if (src != items) {
      std::memcpy(items, src, n * sizeof(SortItem));
    }
  }

  const uint8_t* base_;
  size_t kl_;
  size_t stride_;
  std::vector<SortItem>& items_;
  std::vector<SortItem> tmp_;
};

}  // namespace

void sort_keys(const uint8_t* base, uint32_t key_len, size_t stride,
               std::vector<SortItem>& items) {
  KeySorter(base, key_len, stride, items).sort();
}

// Establishes the record order that sort_keys needs for equal keys.
void sort_by_recno(std::vector<SortItem>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const SortItem& a, const SortItem& b) { return a.recno < b.recno; });
}

// ---------------------------------------------------------------- SortedKeys

void SortedKeys::set_memory(const uint8_t* base, size_t stride, std::vector<SortItem> items) {
  // The key memory is referenced, not copied, so it must outlive the reading. advance recognizes
  // this source by its null file and keeps its position in at_, so there can be only one. Sources
  // must be complete before the first next(), because the heap stores their indexes.
  base_ = base;
  stride_ = stride;
  items_ = std::move(items);
  at_ = 0;
  has_memory_ = true;
  sources_.insert(sources_.begin(), Source{});
}

void SortedKeys::add_run(core::File* file, const std::string& path, Run run,
                         size_t buffer_bytes) {
  // The file and the path string are kept as pointers and must outlive this object. The buffer is
  // rounded to whole records: with 10-byte keys a record is 14 bytes, so 16384 bytes become 1170
  // records or 16380 bytes.
  Source s;
  s.file = file;
  s.path = &path;
  s.offset = run.offset;
  s.unread = run.count;
  const size_t stride = size_t{kl_} + 4;
  s.buf.resize(std::max<size_t>(1, buffer_bytes / stride) * stride);
  sources_.push_back(std::move(s));
}

// Steps a source to its next entry. False means either exhausted or failed, and status_ tells
// which. For a run, s.key points into the read buffer and is lost at the next refill.
bool SortedKeys::advance(Source& s) {
  if (s.file == nullptr) {
    if (at_ >= items_.size()) {
      return false;
    }
    if (at_ + kPrefetchAhead < items_.size()) {
      prefetch(base_ + size_t{items_[at_ + kPrefetchAhead].index} * stride_);
    }
    const SortItem& it = items_[at_++];
    s.key = base_ + size_t{it.index} * stride_;
    s.recno = it.recno;
    return true;
  }
  const size_t stride = size_t{kl_} + 4;
  if (s.pos == s.buffered) {
    if (s.unread == 0) {
      return false;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(s.unread, s.buf.size() / stride));
    auto got = s.file->read(s.offset, s.buf.data(), n * stride);
    if (!got.ok()) {
      status_ = got.status();
      return false;
    }
    // The run's count was recorded when it was written, so fewer bytes mean a damaged file rather
    // than a normal end.
    if (*got != n * stride) {
      status_ = core::Status::Corruption(*s.path + ": sort run cut short at offset " +
                                         std::to_string(s.offset + *got));
      return false;
    }
    s.offset += n * stride;
    s.unread -= n;
    s.pos = 0;
    s.buffered = n;
  }
  const uint8_t* e = s.buf.data() + s.pos * stride;
  ++s.pos;
  s.key = e;
  s.recno = get32(e + kl_);
  return true;
}

bool SortedKeys::less(uint32_t a, uint32_t b) const {
  const Source& x = sources_[a];
  const Source& y = sources_[b];
  return compare_entry(x.key, x.recno, y.key, y.recno, kl_) < 0;
}

// Restores the min-heap below one position by swapping with the smaller child until neither child
// is smaller. On an empty heap it returns at once.
void SortedKeys::sift_down(size_t at) {
  const size_t n = heap_.size();
  for (;;) {
    const size_t l = 2 * at + 1;
    if (l >= n) {
      return;
    }
    size_t m = l;
    if (l + 1 < n && less(heap_[l + 1], heap_[l])) {
      m = l + 1;
    }
    if (!less(heap_[m], heap_[at])) {
      return;
    }
    std::swap(heap_[m], heap_[at]);
    at = m;
  }
}

// The source that supplied an entry is advanced only on the following call, so the returned key
// pointer stays valid until then. A false return can also be a read error, so status_ matters at
// the end.
bool SortedKeys::next(const uint8_t** key, uint32_t* recno) {
  // With one source there is nothing to merge and the heap is never built.
  if (sources_.size() == 1) {
    Source& s = sources_[0];
    if (!advance(s)) {
      return false;
    }
    *key = s.key;
    *recno = s.recno;
    return true;
  }
  if (!started_) {
    started_ = true;
    for (uint32_t i = 0; i < sources_.size(); ++i) {
      if (advance(sources_[i])) {
        heap_.push_back(i);
      } else if (!status_.ok()) {
        return false;
      }
    }
    // Heapifies from the last parent up to the root; five sources start at position 1.
    for (size_t i = heap_.size() / 2; i-- > 0;) {
      sift_down(i);
    }
  } else if (last_ != UINT32_MAX) {
    // The source returned last is still at the root, so replacing its entry in place needs only
    // one sift.
    if (advance(sources_[last_])) {
      sift_down(0);
    } else {
      if (!status_.ok()) {
        return false;
      }
      // An exhausted source leaves the heap, and the last element takes over the root.
      heap_[0] = heap_.back();
      heap_.pop_back();
      sift_down(0);
    }
  }
  if (heap_.empty()) {
    // Marks that no source is waiting to be advanced, so further calls keep returning false.
    last_ = UINT32_MAX;
    return false;
  }
  last_ = heap_[0];
  *key = sources_[last_].key;
  *recno = sources_[last_].recno;
  return true;
}

}  // namespace cdx

// ---------------------------------------------------------------- KeyCollector

core::Result<std::unique_ptr<core::File>> create_scratch(core::Env& env, const std::string& base,
                                                         std::string* path) {
  std::random_device rd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[16];
    // A dot, 8 hex digits and .tmp make 13 characters, which fit with the terminator.
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
    *path = base + suffix;
    auto f = env.open(*path, core::OpenMode::kReadWrite, core::CreateMode::kCreateNew);
    // Only a name already in use is worth another try; success and other errors go straight back
    // to the caller.
    if (f.ok() || !f.status().is(core::StatusCode::kExists)) {
      return f;
    }
  }
  return core::Status::IOError(base + ": no free temporary name");
}

KeyCollector::KeyCollector(core::Env& env, std::string scratch_base,
                           std::vector<uint32_t> key_lengths, uint64_t expected, size_t memory)
    : impl_(std::make_unique<Impl>(env, std::move(scratch_base), memory)) {
  // Each record is expected to put a key into every tag, so the memory is divided by the sum over
  // all tags. Key lengths 10 and 20 cost 14 + 24 bytes on top of kSortBytesPerKey.
  size_t per_key = cdx::kSortBytesPerKey;
  for (uint32_t kl : key_lengths) {
    Impl::TagKeys t;
    t.key_len = kl;
    t.stride = size_t{kl} + 4;
    per_key += t.stride;
    impl_->tags.push_back(std::move(t));
  }
  impl_->capacity = std::max<size_t>(1, memory / per_key);
  // Avoids buffers larger than the expected keys need. 0 sets no such limit, and a low estimate
  // only causes earlier spills.
  if (expected != 0 && expected < impl_->capacity) {
    impl_->capacity = static_cast<size_t>(expected);
  }
}

KeyCollector::~KeyCollector() {
  if (impl_->scratch) {
    // Closed before removal, since some platforms refuse to delete an open file.
    impl_->scratch.reset();
    (void)impl_->env.remove(impl_->scratch_path);
  }
}

// The caller writes the key bytes here and then calls push, which adds the record number and makes
// the slot count. Calling this again without a push returns the same place.
uint8_t* KeyCollector::key_space(size_t tag) {
  Impl::TagKeys& t = impl_->tags[tag];
  if (!t.buf) {
    t.buf = std::make_unique_for_overwrite<uint8_t[]>(impl_->capacity * t.stride);
    t.spare.resize(t.stride);
  }
  if (t.count == impl_->capacity) {
    return t.spare.data();  // the slots go to a run at the push
  }
  return t.buf.get() + t.count * t.stride;
}

core::Status KeyCollector::push(size_t tag, uint32_t recno) {
  Impl::TagKeys& t = impl_->tags[tag];
  if (recno == 0) {
    return core::Status::InvalidArgument("record number 0");
  }
  // The full buffer is written out first, then the waiting key moves to slot 0. With capacity 3,
  // the fourth push makes a run of 3 and leaves one key in memory. If the spill fails, count is
  // unchanged.
  if (t.count == impl_->capacity) {
    INV_RETURN_IF_ERROR(impl_->spill(t));
    std::memcpy(t.buf.get(), t.spare.data(), t.key_len);
  }
  cdx::put32(t.buf.get() + t.count * t.stride + t.key_len, recno);
  // Tracks whether the buffered keys can skip the sort by record; the first key after a spill has
  // nothing to be compared with.
  if (t.count > 0 && recno <= t.last_recno) {
    t.ascending = false;
  }
  t.last_recno = recno;
  ++t.count;
  ++t.total;
  return core::Status::Ok();
}

// total keeps growing across spills, while the tag's own count covers just the keys in memory.
uint64_t KeyCollector::count(size_t tag) const { return impl_->tags[tag].total; }
size_t KeyCollector::runs() const { return impl_->run_count; }

namespace {

std::vector<cdx::SortItem> sorted_items(const KeyCollector::Impl::TagKeys& t) {
  std::vector<cdx::SortItem> items(t.count);
  for (size_t i = 0; i < t.count; ++i) {
    items[i] = {0, cdx::get32(t.buf.get() + i * t.stride + t.key_len), static_cast<uint32_t>(i)};
  }
  // For one key pushed with records 5, 9, 7, this yields 5, 7, 9, which the radix sort then
  // preserves.
  if (!t.ascending) {
    cdx::sort_by_recno(items);
  }
  cdx::sort_keys(t.buf.get(), t.key_len, t.stride, items);
  return items;
}

// Bytes written to the scratch file per write call.
constexpr size_t kSpillChunk = size_t{1} << 20;

}  // namespace

// Writes the buffered keys of one tag as a sorted run. Runs of all tags lie back to back in one
// scratch file, in the same layout as the memory slots: key bytes, then the 4-byte record number.
core::Status KeyCollector::Impl::spill(TagKeys& t) {
  if (!scratch) {
    INV_ASSIGN_OR_RETURN(scratch, create_scratch(env, scratch_base, &scratch_path));
  }
  const std::vector<cdx::SortItem> items = sorted_items(t);
  // Whole records only: with 14-byte records a chunk holds 74898 of them.
  const size_t per_chunk = std::max<size_t>(1, kSpillChunk / t.stride);
  std::vector<uint8_t> out(std::min(per_chunk, items.size()) * t.stride);
  const cdx::Run run{scratch_end, items.size()};
  uint64_t at = scratch_end;
  for (size_t i = 0; i < items.size();) {
    const size_t n = std::min(per_chunk, items.size() - i);
    uint8_t* dst = out.data();
    for (size_t k = i; k < i + n; ++k, dst += t.stride) {
      if (k + cdx::kPrefetchAhead < items.size()) {
        cdx::prefetch(t.buf.get() + size_t{items[k + cdx::kPrefetchAhead].index} * t.stride);
      }
      std::memcpy(dst, t.buf.get() + size_t{items[k].index} * t.stride, t.stride);
    }
    INV_RETURN_IF_ERROR(scratch->write(at, out.data(), n * t.stride));
    at += n * t.stride;
    i += n;
  }
  // State changes only after all writes succeed, so a failed spill leaves the keys in memory and
  // the file end where it was.
  scratch_end = at;
  t.runs.push_back(run);
  t.count = 0;
  t.ascending = true;
  ++run_count;
  return core::Status::Ok();
}

void KeyCollector::Impl::take(size_t tag, cdx::SortedKeys* out) {
  TagKeys& t = tags[tag];
  // Keys still in memory join the merge without being written. A tag that got no keys also takes
  // this path, which gives the reader one empty source.
  if (t.count > 0 || t.runs.empty()) {
    out->set_memory(t.buf.get(), t.stride, sorted_items(t));
  }
  // The read buffers of a merge share a part of the memory the collector was given.
  const size_t buffer = std::clamp<size_t>(memory / 8 / std::max<size_t>(1, t.runs.size()),
                                           size_t{16} << 10, size_t{1} << 20);
  // An eighth of the memory is split among the runs, within 16 KiB and 1 MiB each: 64 MiB gives 4
  // runs 1 MiB each and 64 runs 128 KiB each.
  for (const cdx::Run& r : t.runs) {
    out->add_run(scratch.get(), scratch_path, r, buffer);
  }
}

// Frees the memory that a reader filled by take still points into, so that reader must be
// finished. The scratch file keeps its size until the collector is destroyed.
void KeyCollector::Impl::release(size_t tag) {
  TagKeys& t = tags[tag];
  t.buf.reset();
  t.count = 0;
  t.runs.clear();
}

}  // namespace table
