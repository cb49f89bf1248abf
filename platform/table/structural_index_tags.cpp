// The tag helpers: create, drop, list, rebuild and detach the structural index of a
// table open exclusively.
#include <algorithm>
#include <filesystem>

#include "platform/core/path.h"
#include "platform/table/cdx_format.h"
#include "platform/table/structural_index_internal.h"

namespace table {

namespace {

// `what` starts the message after the table's path, so it is a phrase such as "dropping a tag".
core::Status need_exclusive(const Table& table, const char* what) {
  if (!table.exclusive()) {
    return core::Status::InUse(table.path() + ": " + what + " needs the table open exclusively");
  }
  return core::Status::Ok();
}

core::Status check_tag_name(const std::string& name) {
  // The results are gathered in `ok`, so each broken rule ends in the same message. "_A1" passes;
  // "1ST", an empty name and a name with an accented letter do not.
  bool ok = !name.empty() && name.size() <= cdx::kMaxTagName && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) {
    ok = ok &&
         ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  }
  if (!ok) {
    return core::Status::InvalidArgument("\"" + name +
                                         "\" is not a tag name (1 to 10 letters, digits or _, "
                                         "not starting with a digit)");
  }
  return core::Status::Ok();
}

// The .cdx name of a table without one: its stem, with the extension's case.
std::string new_index_path(const std::string& table_path) {
  // "ORDERS.DBF" gives "ORDERS.CDX", while "orders.dbf" and "orders.Dbf" give "orders.cdx". An
  // extension without letters, such as ".123", equals its own upper case, so has_letter is needed
  // to keep it from counting as upper case.
  std::filesystem::path p(table_path);
  const std::string ext = p.extension().string();
  const bool upper = !ext.empty() && ext == core::upper(ext) && ext != std::string(".");
  bool has_letter = false;
  for (char c : ext) {
    has_letter = has_letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  }
  p.replace_extension(upper && has_letter ? ".CDX" : ".cdx");
  return p.string();
}

}  // namespace

core::Result<std::unique_ptr<StructuralIndex::Tag>> StructuralIndex::Tag::from_layout(
    Table& table, KeyCompiler& compiler, const TagLayout& spec) {
  auto t = std::make_unique<Tag>();
  t->info.name = spec.name;
  t->info.key_expression = spec.key_expression;
  t->info.for_expression = spec.for_expression;
  t->info.key_length = spec.key_length;
  t->info.descending = spec.descending;
  t->info.kind = spec.kind;
  t->info.key_type = spec.key_type;
  // The type comes from the layout itself, so it is known without looking at stored keys.
  t->info.key_type_known = true;
  t->type = spec.key_type;
  t->key_length = spec.key_length;
  // These compiled functions belong to the tag; those prepare_new_tags() compiled to check the
  // definition are gone by now. The filter stays null without a FOR expression, which
  // passes_filter() takes as "every record".
  INV_ASSIGN_OR_RETURN(t->key, compiler.compile(table, spec.key_expression));
  if (!spec.for_expression.empty()) {
    INV_ASSIGN_OR_RETURN(t->filter, compiler.compile(table, spec.for_expression));
  }
  return t;
}

core::Status create_tag(Table& table, KeyCompiler& compiler, const TagDefinition& def) {
  return create_tags(table, compiler, {def});
}

// Compiles `defs` into Tag objects (the TagInfo filled from the definition each will be
// created with). Shared by create_tags and rebuild_index.
static core::Status prepare_new_tags(Table& table, KeyCompiler& compiler,
                                     const std::vector<TagDefinition>& defs,
                                     const std::vector<std::string>& taken,
                                     std::vector<TagLayout>* specs) {
  // Starting from the names already taken and adding each new one catches a clash with the table's
  // tags as well as one within `defs`: "City" and "CITY" both become CITY, and the second is
  // refused.
  std::vector<std::string> names = taken;
  for (const TagDefinition& def : defs) {
    const std::string name = core::upper(def.name);
    const std::string context = table.path() + ": tag " + name;
    core::Status s = check_tag_name(def.name);
    if (!s.ok()) {
      return in_context(context, s);
    }
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      return core::Status::Exists(context + ": the table has a tag of that name");
    }
    names.push_back(name);
    if (def.key_expression.empty()) {
      return core::Status::InvalidArgument(context + ": the key expression is empty");
    }
    TagLayout spec;
    spec.name = name;
    spec.kind = def.kind;
    spec.descending = def.descending;
    // The layout keeps the normalized text, and that text is what gets compiled, so the expression
    // checked here is the one stored with the tag.
    auto key_text = compiler.normalize(def.key_expression);
    if (!key_text.ok()) {
      return in_context(context + " (key " + def.key_expression + ")", key_text.status());
    }
    spec.key_expression = *key_text;
    const std::string described =
        context + " (key " + spec.key_expression +
        (def.for_expression.empty() ? std::string() : " FOR " + def.for_expression) + ")";
    auto key = compiler.compile(table, spec.key_expression);
    if (!key.ok()) {
      return in_context(described, key.status());
    }
    // A stored length of 0 says that there are no existing keys to match, so an integer result
    // gives 4-byte integer keys.
    auto shape = learn_shape(**key, table, 0);
    if (!shape.ok()) {
      return in_context(described, shape.status());
    }
    spec.key_type = shape->type;
    spec.key_length = shape->length;
    if (!def.for_expression.empty()) {
      auto for_text = compiler.normalize(def.for_expression);
      if (!for_text.ok()) {
        return in_context(described, for_text.status());
      }
      spec.for_expression = *for_text;
      auto filter = compiler.compile(table, spec.for_expression);
      if (!filter.ok()) {
        return in_context(described, filter.status());
      }
      s = check_for_type(**filter, table);
      if (!s.ok()) {
        return in_context(described, s);
      }
    }
    // Both expressions share one limit: a key of 300 bytes with a FOR of 210 makes 512 and fits,
    // one byte more does not.
    if (spec.key_expression.size() + spec.for_expression.size() + 2 > 512) {
      return core::Status::InvalidArgument(described +
                                           ": the expressions do not fit the tag header");
    }
    specs->push_back(std::move(spec));
  }
  return core::Status::Ok();
}

core::Status create_tags(Table& table, KeyCompiler& compiler,
                         const std::vector<TagDefinition>& defs) {
  // Everything that can be refused from the definitions alone is checked before keys are collected
  // or a file is made. The later steps run in a fixed order: collect the keys, make the file if
  // there is none, build the tags in one batch, then set the table's flag.
  INV_RETURN_IF_ERROR(need_exclusive(table, "creating a tag"));
  INV_ASSIGN_OR_RETURN(std::shared_ptr<StructuralIndex> idx,
                       StructuralIndex::attach(table, compiler));
  INV_RETURN_IF_ERROR(idx->status_);
  std::vector<TagLayout> specs;
  INV_RETURN_IF_ERROR(prepare_new_tags(table, compiler, defs, idx->tag_names(), &specs));
  if (specs.empty()) {
    return core::Status::Ok();
  }

  // The new tags join tags_ only for key collection; they are taken out again unless
  // everything succeeds.
  const size_t first_new = idx->tags_.size();
  // Positions in tags_, in the order of `specs`, so key set i of the collector belongs to
  // specs[i].
  std::vector<size_t> new_tags;
  for (const TagLayout& spec : specs) {
    INV_ASSIGN_OR_RETURN(auto t, StructuralIndex::Tag::from_layout(table, compiler, spec));
    new_tags.push_back(idx->tags_.size());
    idx->tags_.push_back(std::move(t));
  }
  // The new tags sit at the end of tags_, so cutting back to the old size removes exactly these.
  const auto drop_new = [&]() { idx->tags_.resize(first_new); };
  auto collected = idx->collect_keys(new_tags);
  if (!collected.ok()) {
    drop_new();
    return collected.status();
  }
  const std::unique_ptr<KeyCollector> keys = std::move(collected).value();
  core::Status s;

  // Remembers whether this call made the file, since undo() may delete only a file that did not
  // serve the table before.
  bool made_file = false;
  std::string made_path;
  if (!idx->file_) {
    auto existing = core::find_companion(table.env(), table.path(), ".cdx");
    // A .cdx the clear bit made us ignore is replaced.
    made_path = existing.ok() ? *existing : new_index_path(table.path());
    auto created = CdxFile::create(table.env(), made_path, idx->cdx_options());
    if (!created.ok()) {
      drop_new();
      return in_context(table.path() + ": creating its index", created.status());
    }
    idx->file_ = std::move(*created);
    ++idx->generation_;
    made_file = true;
    // Nobody reads the new file before the flag is set; a failed build removes it.
    idx->file_->set_write_builds_early(true);
  }
  // The file is closed before it is removed. If the removal fails too, the first error keeps its
  // code and the message gains the path left behind.
  const auto undo = [&](const core::Status& cause) {
    drop_new();
    if (made_file) {
      idx->close_file();
      const core::Status r = table.env().remove(made_path);
      if (!r.ok()) {
        return core::Status(cause.code(), cause.message() + "; the new index file " + made_path +
                                              " could not be removed (" + r.message() + ")");
      }
    }
    return cause;
  };
  // The batch ends (and drops what it did not commit) before undo() may close the file.
  s = [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(CdxFile::Batch batch, idx->file_->begin_batch());
    for (size_t i = 0; i < specs.size(); ++i) {
      // A tag is created and filled before the next one starts. The first failure leaves the
      // lambda without a commit, so none of the tags in the batch is kept.
      core::Status one = idx->file_->create_tag(specs[i]);
      if (one.ok()) {
        one = idx->file_->build_tag(specs[i].name, *keys, i);
      }
      if (!one.ok()) {
        return in_context(table.path() + ": tag " + specs[i].name, one);
      }
    }
    return batch.commit();
  }();
  // Switched off after success and failure alike, and before undo() may close the file; the mode
  // is meant only for the first build.
  if (made_file && idx->file_) {
    idx->file_->set_write_builds_early(false);
  }
  if (!s.ok()) {
    return undo(s);
  }
  // The flag comes after the commit, so the table does not announce an index whose build failed.
  // If setting it fails, a file made here is removed again.
  if (!table.has_structural_index_flag()) {
    s = table.set_structural_index_flag(true);
    if (!s.ok()) {
      return undo(in_context(table.path() + ": setting the structural-index flag", s));
    }
  }
  // Replaces the info filled in from the layout with what the file reports. If a tag cannot be
  // read back, its layout info stays and the call still succeeds.
  for (size_t i = first_new; i < idx->tags_.size(); ++i) {
    auto info = idx->file_->tag(idx->tags_[i]->info.name);
    if (info.ok()) {
      idx->tags_[i]->info = *info;
    }
  }
  return core::Status::Ok();
}

core::Status drop_tag(Table& table, std::string_view name) {
  INV_RETURN_IF_ERROR(need_exclusive(table, "dropping a tag"));
  std::shared_ptr<StructuralIndex> idx = StructuralIndex::of(table);
  if (!idx || !idx->file_ || idx->find_tag(name) == nullptr) {
    return core::Status::NotFound(table.path() + ": no tag " + std::string(name));
  }
  // An index is not kept without tags: dropping the last one clears the flag and deletes the file.
  if (idx->tags_.size() == 1) {
    return detach_index(table);
  }
  // The file goes first, so an error there leaves tags_ matching it.
  INV_RETURN_IF_ERROR(idx->file_->drop_tag(name));
  std::erase_if(idx->tags_,
                [&](const auto& t) { return core::equals_ignore_case(t->info.name, name); });
  return core::Status::Ok();
}

// An attached index answers from its open file. With none attached but the flag set, the file is
// opened just for this call, read-only, and closed at the end of the block. In all other cases,
// also when the flagged file is not found, the list is empty and no error is given.
core::Result<std::vector<TagDefinition>> tag_definitions(Table& table) {
  std::vector<TagInfo> infos;
  std::shared_ptr<StructuralIndex> idx = StructuralIndex::of(table);
  if (idx && idx->file()) {
    INV_ASSIGN_OR_RETURN(infos, idx->file()->tags());
  } else if (!idx && table.has_structural_index_flag()) {
    auto found = core::find_companion(table.env(), table.path(), ".cdx");
    if (found.ok()) {
      CdxOptions o;
      o.read_only = true;
      o.shared = !table.exclusive();
      INV_ASSIGN_OR_RETURN(std::unique_ptr<CdxFile> f, CdxFile::open(table.env(), *found, o));
      INV_ASSIGN_OR_RETURN(infos, f->tags());
    }
  }
  // Key type and length are not carried over, so a rebuild learns them anew from the expressions.
  std::vector<TagDefinition> out;
  out.reserve(infos.size());
  for (const TagInfo& info : infos) {
    out.push_back(
        {info.name, info.key_expression, info.for_expression, info.kind, info.descending});
  }
  return out;
}

// The definitions come from the existing index, so this fails if they cannot be read. The overload
// below takes them from the caller instead.
core::Status rebuild_index(Table& table, KeyCompiler& compiler) {
  INV_RETURN_IF_ERROR(need_exclusive(table, "rebuilding the index"));
  INV_ASSIGN_OR_RETURN(const std::vector<TagDefinition> defs, tag_definitions(table));
  return rebuild_index(table, compiler, defs);
}

core::Status rebuild_index(Table& table, KeyCompiler& compiler,
                           const std::vector<TagDefinition>& defs) {
  INV_RETURN_IF_ERROR(need_exclusive(table, "rebuilding the index"));
  if (defs.empty()) {
    return core::Status::InvalidArgument(table.path() + ": an index needs at least one tag");
  }
  // Unlike create_tags(), this does not stop on the index's status_, so an error recorded there
  // does not prevent a rebuild.
  INV_ASSIGN_OR_RETURN(std::shared_ptr<StructuralIndex> idx,
                       StructuralIndex::attach(table, compiler));
  std::vector<TagLayout> specs;
  // No names count as taken, because the new file replaces all the old tags; only duplicates
  // within `defs` are refused.
  INV_RETURN_IF_ERROR(prepare_new_tags(table, compiler, defs, {}, &specs));

  // Keys through a scratch index object, so the attached one stays as it is until the
  // new file is in place.
  StructuralIndex scratch(table, compiler);
  // The tags belong to scratch and go away with it, so an early return needs no cleanup.
  std::vector<size_t> all;
  for (const TagLayout& spec : specs) {
    INV_ASSIGN_OR_RETURN(auto t, StructuralIndex::Tag::from_layout(table, compiler, spec));
    all.push_back(scratch.tags_.size());
    scratch.tags_.push_back(std::move(t));
  }
  INV_ASSIGN_OR_RETURN(const std::unique_ptr<KeyCollector> keys, scratch.collect_keys(all));
  std::vector<CdxFile::TagBuild> builds;
  for (size_t i = 0; i < specs.size(); ++i) {
    // Each build holds a bare pointer to the collector, so `keys` must live until write_new()
    // returns. The layouts are moved out, and specs is not used after this loop.
    builds.push_back({std::move(specs[i]), KeyList(), KeyBlock{}, keys.get(), i});
  }

  // The attached file's own path is preferred, then a .cdx found beside the table, then a new
  // name, so an index already there is replaced and not doubled.
  std::string path = idx->path();
  if (path.empty()) {
    auto existing = core::find_companion(table.env(), table.path(), ".cdx");
    path = existing.ok() ? *existing : new_index_path(table.path());
  }
  // The attached file is closed only after the new one is written; a failure here returns with the
  // index object unchanged.
  INV_RETURN_IF_ERROR(CdxFile::write_new(table.env(), path, std::move(builds)));
  idx->close_file();
  if (!table.has_structural_index_flag()) {
    INV_RETURN_IF_ERROR(in_context(table.path() + ": the index " + path +
                                       " was rebuilt, but setting the structural-index flag "
                                       "failed",
                                   table.set_structural_index_flag(true)));
  }
  // The error is kept in status_ as well as returned, so a later create_tags() on this index
  // object stops there and does not work on a closed file.
  const core::Status s = idx->open_file(path);
  if (!s.ok()) {
    idx->status_ = in_context(path + ": reopening the rebuilt index", s);
    return idx->status_;
  }
  return core::Status::Ok();
}

core::Status detach_index(Table& table) {
  INV_RETURN_IF_ERROR(need_exclusive(table, "detaching the index"));
  std::shared_ptr<StructuralIndex> idx = StructuralIndex::of(table);
  // The path is read before close_file() below. Without an attached path, a .cdx beside the table
  // is looked up only if the flag is set; otherwise it is not this table's index and is left
  // alone.
  std::string path = idx ? idx->path() : std::string();
  if (path.empty() && table.has_structural_index_flag()) {
    auto found = core::find_companion(table.env(), table.path(), ".cdx");
    if (found.ok()) {
      path = *found;
    }
  }
  // The flag is cleared before the file is deleted. Stopping between the two leaves a file that is
  // ignored, while the other order could leave a table that announces an index it no longer has.
  if (table.has_structural_index_flag()) {
    INV_RETURN_IF_ERROR(table.set_structural_index_flag(false));
  }
  if (idx) {
    idx->close_file();
  }
  // A table without an index ends here, so detaching it is no error.
  if (path.empty()) {
    return core::Status::Ok();
  }
  const core::Status r = table.env().remove(path);
  if (!r.ok()) {
    return {r.code(), table.path() + ": the structural-index flag is cleared, but the index " +
                          path + " could not be deleted (" + r.message() +
                          "); it is ignored from now on"};
  }
  return core::Status::Ok();
}

}  // namespace table
