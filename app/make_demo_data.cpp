// make_demo_data FOLDER: makes the demo working folder on first use: FOLDER with its
// update folder NEWTALVO, every table installed from its template by the system
// update's own install code (the data folder FOLDER/data, dfilter in FOLDER), the
// grid-layout files and fxpcopy.exe, a small sample inventory (locations, codes,
// vendors, items at two locations with the receipts, usage and adjustments that give
// their quantities on hand, manufacturer parts), every table's index tags, and
// control.mem (the configuration, every folder value "data\", relative to FOLDER,
// where the program starts), and the blank page BLANKPDF.PDF the receipt form shows
// for a line without an attached PDF.
//
// control.mem is written last: an existing one means a finished demo folder, which
// is left as it is, so the settings and records a user changed survive the next
// start. A run that failed half-way is simply redone; sample records go only into
// tables that are still empty.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/libs/schema.h"
#include "app/libs/templates.h"
#include "app/temp/updhvlj.h"
#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/env.h"
#include "platform/core/value.h"
#include "platform/data/mem_file.h"
#include "platform/expr/record_keys.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"

namespace {

using Row = std::vector<std::pair<const char*, core::Value>>;

// Reports the failed step with its status on stderr and gives 1, so main() can return the call
// itself; exit code 2 is kept for a wrong command line.
int fail(const std::string& what, const core::Status& s) {
  std::fprintf(stderr, "make_demo_data: %s: %s\n", what.c_str(), s.to_string().c_str());
  return 1;
}

// Wraps a string as a text value at the length given, with no padding added here.
core::Value text(const std::string& s) { return core::Value::text(s); }
// A decimal from its text ("12.45"); the literals below are all valid.
core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }
// The date from its yyyymmdd digits. The parse result is used without a test, so the argument must
// be a valid date in that form, as the three constants below are.
core::Value date(const char* yyyymmdd) {
  return core::Value::date(*core::Date::from_dtos(yyyymmdd));
}

// One row of the vendor table. The number is the link: it goes into `name` as vendorno and into
// the item, receipt, usage and part records as supnum.
struct Vendor {
  int number;
  const char* name;
  const char* contact;
  const char* phone;
  const char* city;
};

// The numbers must stay unique, since vendor() stops at the first match, and must cover each
// supnum used in kItems and in the rawparts rows.
constexpr Vendor kVendors[] = {
    {101, "ACME TRUCK PARTS", "Dana Whitfield", "555-010-2101", "Demo City"},
    {102, "COUNTY FLEET SUPPLY", "Lee Marsh", "555-010-2202", "Riverton"},
    {103, "MIDWEST SIGN CO", "Pat Okafor", "555-010-2303", "Fairview"},
    {104, "NORTHERN TIRE & SERVICE", "Sam Lindqvist", "555-010-2404", "Demo City"},
    {105, "VALLEY LUBRICANTS", "Chris Alvarez", "555-010-2505", "Millbrook"},
};

// Finds a vendor by a linear search. The returned reference points into the constant table, so it
// stays valid for the whole run.
const Vendor& vendor(int number) {
  for (const auto& v : kVendors) {
    if (v.number == number) return v;
  }
  // An unlisted number falls back to the first row, 101. The caller still writes the number it
  // asked for, so name and phone would then belong to another vendor; keep new items to numbers
  // listed above.
  return kVendors[0];
}

// One item at one location with its movements: quantity on hand = received - used +
// adjusted. Quantities and costs as decimal texts.
struct Item {
  // The item and its location together identify a stock record: FLT-1001 stands in the table
  // twice, once for MAIN and once for NORTH. The forms' keys take 18 characters of item and 10 of
  // location, so longer texts do not fit them.
  const char* tagnum;
  // One of the location codes samples() puts into rinvloc.
  const char* loc;
  const char* desc;
  // A category code that samples() adds to rawcat. SGN also decides the item's anotheri flag.
  const char* cat;
  // A type that samples() adds to rawtype; a new type here needs a row there too.
  const char* type;
  const char* units;
  // A number from kVendors; the vendor's name and phone are copied from there into the records.
  int supnum;
  // Text, so that num() makes an exact decimal of it. It fills both acost and cost of the item,
  // and the cost of its movements.
  const char* cost;
  // The shelf within the location, stored in the field loc2.
  const char* shelf;
  int received;
  int used;
  // Signed: -1 takes one off the quantity on hand, 4 adds four, and 0 means that no adjustment
  // record is made.
  int adjusted;
  // Goes to reoqty; the maximum below goes to rqtyord.
  int reorder;
  int maximum;
  // The sign legend, or "" for none. It must be an empty string and not null, because samples()
  // reads its first character.
  const char* legend;
};

// clang-format off
constexpr Item kItems[] = {
    {"FLT-1001", "MAIN", "OIL FILTER, HEAVY DUTY", "FIL", "PARTS", "EA", 101, "12.450", "A-01", 24, 9, 0, 6, 30, ""},
    {"FLT-1001", "NORTH", "OIL FILTER, HEAVY DUTY", "FIL", "PARTS", "EA", 101, "12.450", "B-03", 12, 4, -1, 4, 15, ""},
    {"FLT-2040", "MAIN", "AIR FILTER, PRIMARY", "FIL", "PARTS", "EA", 101, "38.900", "A-02", 10, 3, 0, 3, 12, ""},
    {"TIR-11R225", "MAIN", "TIRE 11R22.5 DRIVE, 16 PLY", "TIR", "PARTS", "EA", 104, "412.000", "T-01", 8, 4, 0, 2, 10, ""},
    {"LUB-15W40", "MAIN", "ENGINE OIL 15W-40 (GAL)", "LUB", "FLUIDS", "GAL", 105, "9.850", "F-01", 110, 46, -2, 30, 150, ""},
    {"LUB-15W40", "NORTH", "ENGINE OIL 15W-40 (GAL)", "LUB", "FLUIDS", "GAL", 105, "9.850", "F-02", 55, 20, 0, 15, 60, ""},
    {"LUB-HYD46", "MAIN", "HYDRAULIC OIL AW46 (GAL)", "LUB", "FLUIDS", "GAL", 105, "8.200", "F-03", 55, 12, 0, 15, 60, ""},
    {"BRK-4515Q", "MAIN", "BRAKE SHOE KIT 4515Q", "BRK", "PARTS", "KIT", 102, "64.300", "A-07", 6, 2, 0, 2, 8, ""},
    {"HDW-BOLT58", "NORTH", "BOLT 5/8 X 2 GRADE 8", "HDW", "HARDWARE", "EA", 102, "0.850", "H-11", 200, 36, 4, 50, 250, ""},
    {"SGN-R1-1", "SIGN", "STOP SIGN 30 IN", "SGN", "SIGNS", "EA", 103, "48.000", "S-01", 20, 5, 0, 5, 25, "R1-1"},
    {"SGN-W1-2", "SIGN", "CURVE WARNING SIGN 36 IN", "SGN", "SIGNS", "EA", 103, "56.500", "S-02", 10, 2, -1, 3, 12, "W1-2"},
    {"SGN-POST12", "NORTH", "U-CHANNEL SIGN POST 12 FT", "SGN", "HARDWARE", "EA", 103, "22.750", "Y-01", 40, 7, 0, 10, 50, ""},
};
// clang-format on

constexpr const char* kReceived = "20260105";
// Later than kReceived, with kAdjusted later still, so the sample movements follow the order of
// the sum: received, used, adjusted.
constexpr const char* kUsed = "20260212";
constexpr const char* kAdjusted = "20260227";

// Fills the demo folder in three steps that must run in this order: install() puts the table files
// in place, samples() appends records to them, and tags() builds the indexes over the records then
// present. Each step stops at its first error and returns it, and main() ends the run there.
class Demo {
 public:
  Demo(core::Env& env, table::Catalog& catalog, temp::UpdateFolders folders)
      : env_(env), catalog_(catalog), folders_(std::move(folders)) {}

  // The templates are written first because the table updates after them install from that folder.
  core::Status install() {
    INV_RETURN_IF_ERROR(app::templates::write_update_folder(env_, folders_.templates));
    // One failed table ends the installation. The outcome of a successful update is dropped, since
    // the later steps look at the tables themselves: add() checks whether a table holds records.
    for (const auto& row : temp::updhvlj_manifest()) {
      INV_ASSIGN_OR_RETURN(const temp::TableOutcome outcome,
                           temp::update_table(catalog_, folders_, row));
      (void)outcome;
    }
    INV_RETURN_IF_ERROR(temp::copy_option_marker(env_, folders_));
    INV_RETURN_IF_ERROR(temp::seed_grid_file(env_, folders_, app::templates::kOrderGridFile,
                                             app::templates::kOrderGridLastVar)
                            .status());
    // The call yields a result with a value; only its status matters here, and it becomes the
    // status of the whole step.
    return temp::seed_grid_file(env_, folders_, app::templates::kPartsGridFile,
                                app::templates::kPartsGridLastVar)
        .status();
  }

  // Writes the code tables and vendors first, then builds items and movements together in one pass
  // over kItems, so that their quantities, costs and vendors agree. Records go straight into the
  // tables without the forms' posting methods, so the totals those would keep are worked out here.
  core::Status samples() {
    // kItems uses MAIN, NORTH and SIGN. SOUTH has no items, which gives the demo a location
    // without stock.
    INV_RETURN_IF_ERROR(add("rinvloc", {{{"loc", text("MAIN")},
                                         {"cname", text("Main Garage")},
                                         {"ad1", text("100 Garage Road")},
                                         {"city", text("Demo City")}},
                                        {{"loc", text("NORTH")},
                                         {"cname", text("North District Shed")},
                                         {"ad1", text("4410 County Road 12")},
                                         {"city", text("Riverton")}},
                                        {{"loc", text("SIGN")},
                                         {"cname", text("Sign Shop")},
                                         {"ad1", text("100 Garage Road, Bay 4")},
                                         {"city", text("Demo City")}},
                                        {{"loc", text("SOUTH")},
                                         {"cname", text("South Salt Dome")},
                                         {"ad1", text("77 Quarry Lane")},
                                         {"city", text("Millbrook")}}}));
    // These four types cover the type column of kItems.
    INV_RETURN_IF_ERROR(add(
        "rawtype", {{{"type", text("PARTS")}, {"desc", text("Vehicle and equipment parts")}},
                    {{"type", text("FLUIDS")}, {"desc", text("Oils, lubricants and fluids")}},
                    {{"type", text("HARDWARE")}, {"desc", text("Fasteners, posts and hardware")}},
                    {{"type", text("SIGNS")}, {"desc", text("Traffic signs")}}}));
    // The same holds for the category column: a new code in kItems needs its row here.
    INV_RETURN_IF_ERROR(add("rawcat", {{{"cat", text("FIL")}, {"desc", text("Filters")}},
                                       {{"cat", text("TIR")}, {"desc", text("Tires")}},
                                       {{"cat", text("LUB")}, {"desc", text("Lubricants")}},
                                       {{"cat", text("BRK")}, {"desc", text("Brakes")}},
                                       {{"cat", text("HDW")}, {"desc", text("Hardware")}},
                                       {{"cat", text("SGN")}, {"desc", text("Signs and posts")}}}));
    // The items below are stored with source P.
    INV_RETURN_IF_ERROR(add(
        "rawsrce", {{{"srce", text("P")}, {"desc", text("Purchased")}},
                    {{"srce", text("S")}, {"desc", text("State supplied")}},
                    {{"srce", text("T")}, {"desc", text("Transferred from another district")}}}));
    // The sign module's MUTCD legends, for the road-inventory form's look-up.
    INV_RETURN_IF_ERROR(add("sleg", {{{"legend", text("R1-1")},
                                      {"ldesc", text("STOP")},
                                      {"lprice", num("48.00")},
                                      {"back_color", text("RED")},
                                      {"leg_color", text("WHITE")},
                                      {"size", text("30X30")},
                                      {"mattype", text("ALUMINUM .080")},
                                      {"type", text("REGULATORY")}},
                                     {{"legend", text("W1-2")},
                                      {"ldesc", text("CURVE")},
                                      {"lprice", num("56.50")},
                                      {"back_color", text("YELLOW")},
                                      {"leg_color", text("BLACK")},
                                      {"size", text("36X36")},
                                      {"mattype", text("ALUMINUM .080")},
                                      {"type", text("WARNING")}},
                                     {{"legend", text("W3-1")},
                                      {"ldesc", text("STOP AHEAD")},
                                      {"lprice", num("62.00")},
                                      {"back_color", text("YELLOW")},
                                      {"leg_color", text("BLACK")},
                                      {"size", text("36X36")},
                                      {"mattype", text("ALUMINUM .080")},
                                      {"type", text("WARNING")}}}));
    // Built from kVendors so that the vendor master and the name and phone copied into the item
    // records have one source.
    std::vector<Row> vendors;
    for (const auto& v : kVendors) {
      vendors.push_back({{"vendorno", core::Value::integer(v.number)},
                         {"supnam", text(v.name)},
                         {"contact", text(v.contact)},
                         {"hphone", text(v.phone)},
                         {"city", text(v.city)},
                         {"state", text("NA")},
                         {"acode", text("Y")}});
    }
    INV_RETURN_IF_ERROR(add("name", vendors));

    // Four lists filled side by side and written after the loop, one add() for each table. With
    // the present kItems they come to 12 items, 12 receipts, 12 usage lines and 4 adjustments.
    std::vector<Row> items;
    std::vector<Row> receipts;
    std::vector<Row> usage;
    std::vector<Row> adjustments;
    for (const auto& it : kItems) {
      const Vendor& v = vendor(it.supnum);
      // The adjustment carries its own sign, so it is added: FLT-1001 at NORTH gives 12 - 4 + (-1)
      // = 7, and HDW-BOLT58 gives 200 - 36 + 4 = 168. A new item must not use more than it has, or
      // the sum turns negative.
      const int on_hand = it.received - it.used + it.adjusted;
      Row item = {{"tagnum", text(it.tagnum)},
                  {"loc", text(it.loc)},
                  {"acode", text("Y")},
                  {"anotheri", text(std::string_view(it.cat) == "SGN" ? "Y" : "N")},
                  {"desc", text(it.desc)},
                  {"catagory", text(it.cat)},
                  {"type", text(it.type)},
                  {"invsrce", text("P")},
                  {"units", text(it.units)},
                  {"loc2", text(it.shelf)},
                  {"supnum", core::Value::integer(it.supnum)},
                  {"supname", text(v.name)},
                  {"phone", text(v.phone)},
                  {"acost", num(it.cost)},
                  {"cost", num(it.cost)},
                  {"qtyhand", core::Value::integer(on_hand)},
                  {"reoqty", core::Value::integer(it.reorder)},
                  {"rqtyord", core::Value::integer(it.maximum)},
                  {"rcvqty", core::Value::integer(it.received)},
                  {"rcvdate", date(kReceived)},
                  {"sellqty", core::Value::integer(it.used)},
                  {"selldate", date(kUsed)}};
      // The field is left out of the row when there is no legend, so add() passes no value for it.
      // SGN-POST12 is such a case: category SGN, but no legend.
      if (*it.legend != '\0') item.push_back({"legend", text(it.legend)});
      // Without an adjustment the item gets neither quantity nor date, in step with the
      // adjustments list, which skips it too.
      if (it.adjusted != 0) {
        item.push_back({"adjqty", core::Value::integer(it.adjusted)});
        item.push_back({"adjdate", date(kAdjusted)});
      }
      // The row is moved out and must not be read after this; the lists below take their values
      // from `it`.
      items.push_back(std::move(item));
      // One receipt brings in the item's whole received quantity. Its leftqty is received less
      // used and leaves the adjustment out: LUB-15W40 at MAIN has 110 - 46 = 64 left on the
      // receipt, but 62 on hand.
      receipts.push_back({{"tagnum", text(it.tagnum)},
                          {"loc", text(it.loc)},
                          {"rcvqty", core::Value::integer(it.received)},
                          {"rcvdate", date(kReceived)},
                          {"cost", num(it.cost)},
                          {"units", text(it.units)},
                          {"desc", text(it.desc)},
                          {"supnum", core::Value::integer(it.supnum)},
                          {"supname", text(v.name)},
                          {"phone", text(v.phone)},
                          {"pono", text("0000000101")},
                          {"catagory", text(it.cat)},
                          {"loc2", text(it.shelf)},
                          {"type", text(it.type)},
                          {"trantype", text("RECEIPT")},
                          {"leftqty", core::Value::integer(it.received - it.used)}});
      // An item with nothing used would get no usage line; the quantities in kItems run from 2 to
      // 46.
      if (it.used > 0) {
        // The usage table shares its field names with the receipts, so rcvqty and rcvdate hold the
        // quantity used and the day of use. Items with a legend get a blank vehicle number, the
        // others T-12.
        usage.push_back({{"tagnum", text(it.tagnum)},
                         {"loc", text(it.loc)},
                         {"cost", num(it.cost)},
                         {"rcvqty", core::Value::integer(it.used)},
                         {"rcvdate", date(kUsed)},
                         {"units", text(it.units)},
                         {"desc1", text(it.desc)},
                         {"desc", text(it.desc)},
                         {"type", text(it.type)},
                         {"vnum", text(*it.legend != '\0' ? "" : "T-12")},
                         {"project", text("WINTER MAINT")},
                         {"supnum", core::Value::integer(it.supnum)},
                         {"supname", text(v.name)},
                         {"comments", text("Issued to district crew")}});
      }
      // Tested against zero and not for a positive value, because write-offs are negative. The
      // sign is kept in rcvqty and also picks the comment: -2 reads as damaged, 4 as found in the
      // count.
      if (it.adjusted != 0) {
        adjustments.push_back({{"tagnum", text(it.tagnum)},
                               {"loc", text(it.loc)},
                               {"cost", num(it.cost)},
                               {"rcvqty", core::Value::integer(it.adjusted)},
                               {"rcvdate", date(kAdjusted)},
                               {"units", text(it.units)},
                               {"desc", text(it.desc)},
                               {"comments", text(it.adjusted < 0 ? "Damaged, written off"
                                                                 : "Found in physical count")}});
      }
    }
    INV_RETURN_IF_ERROR(add("raw", items));
    INV_RETURN_IF_ERROR(add("rrcp", receipts));
    INV_RETURN_IF_ERROR(add("rsal", usage));
    INV_RETURN_IF_ERROR(add("radj", adjustments));
    // Ties a manufacturer's part number, tagnum2, to an item of kItems, tagnum. The parts carry no
    // location, so one row serves FLT-1001 at both of its locations. Supplier and cost repeat the
    // item's own.
    return add("rawparts", {{{"tagnum", text("FLT-1001")},
                             {"tagnum2", text("HD-OF-3000")},
                             {"supnum", core::Value::integer(101)},
                             {"supname", text(vendor(101).name)},
                             {"cost", num("12.45")},
                             {"rcvdate", date(kReceived)},
                             {"comments", text("Spin-on, 1-1/8 thread")}},
                            {{"tagnum", text("BRK-4515Q")},
                             {"tagnum2", text("CFS-4515Q-KIT")},
                             {"supnum", core::Value::integer(102)},
                             {"supname", text(vendor(102).name)},
                             {"cost", num("64.30")},
                             {"rcvdate", date(kReceived)},
                             {"comments", text("Includes springs and pins")}}});
  }

  // Every table's tags from its structure, built over its records in one pass.
  core::Status tags() {
    // One compiler serves the key expressions of the tables in turn.
    expr::RecordKeyCompiler compiler;
    // Goes through the whole schema and not just the tables with samples, so empty tables get
    // their tags as well. Tables that declare no tags are passed over without being opened.
    for (const auto& def : app::schema::all_tables()) {
      if (def.tags.empty()) continue;
      std::vector<table::TagDefinition> defs;
      for (const auto& t : def.tags) {
        defs.emplace_back(t.name, t.key, t.for_clause,
                          t.unique ? table::TagKind::kUnique : table::TagKind::kRegular,
                          t.descending);
      }
      INV_ASSIGN_OR_RETURN(const std::string path, live_path(def.table));
      table::OpenOptions open;
      // The rebuild works on the table's complete set of records, so nobody else may have the
      // table open meanwhile.
      open.mode = table::ShareMode::kExclusive;
      INV_ASSIGN_OR_RETURN(auto t, catalog_.open(path, open));
      core::Status s = table::rebuild_index(*t, compiler, defs);
      // The path is put in front of the message because main() reports just the step, not the
      // table.
      if (!s.ok()) return core::Status(s.code(), path + ": " + s.message());
    }
    return core::Status::Ok();
  }

 private:
  // Finds the file of a table that install() has put in place: in FOLDER itself for a table marked
  // in_current_folder, otherwise in the data folder. The name must be in the schema, as its
  // definition is used without a test.
  core::Result<std::string> live_path(const std::string& name) {
    const auto* def = app::schema::find_table(name);
    const std::string dir = def->in_current_folder ? folders_.current : folders_.data;
    return core::find_file(env_, dir + "/" + app::templates::live_file_name(*def));
  }

  // Appends `rows` to table `name` when it holds no record yet.
  core::Status add(const std::string& name, const std::vector<Row>& rows) {
    INV_ASSIGN_OR_RETURN(const std::string path, live_path(name));
    INV_ASSIGN_OR_RETURN(auto t, catalog_.open(path));
    // Decides for the table as a whole: a single record is enough to skip all the rows. This keeps
    // a repeated run from adding the samples twice and leaves a user's own records alone.
    if (t->record_count() != 0) return core::Status::Ok();
    for (const auto& row : rows) {
      // Turns field names into positions in the opened table. Fields a row does not name are not
      // passed to append().
      std::vector<table::FieldValue> values;
      for (const auto& [field, value] : row) {
        auto index = t->field_index(field);
        // A misspelt field name is caught here, before its row is appended, and the message names
        // both table and field.
        if (!index) return core::Status::InvalidArgument(name + ": no field " + field);
        values.push_back({*index, value, false});
      }
      auto appended = t->append(values);
      if (!appended.ok())
        return core::Status(appended.status().code(), path + ": " + appended.status().message());
    }
    return core::Status::Ok();
  }

  // Borrowed: main() creates the environment and the catalog before the Demo, and they must
  // outlive it. The folders are the object's own copy.
  core::Env& env_;
  table::Catalog& catalog_;
  temp::UpdateFolders folders_;
};

// Collects the settings in memory and writes the file in the last statement, so a value that is
// refused leaves no control.mem behind and the next run starts over.
core::Status write_control(core::Env& env, const std::string& control) {
  data::MemFile mem = data::MemFile::empty();
  const char* folders[] = {"cfb", "cfc", "cfs", "cfg", "cfi", "cfbu",
                           "cff", "cft", "cfm", "cfv", "cfz", "cfsysdir"};
  // The twelve folder settings share one value, with the backslash at its end that the code needs
  // when a file name is joined to it as plain text.
  for (const char* name : folders) {
    INV_RETURN_IF_ERROR(mem.set(name, core::Value::text("data\\")));
  }
  // Settings with an empty value are stored too, so that the name exists in control.mem. cfinvloc
  // is padded to the 10 characters of a location; the transaction forms take it as the location of
  // a new line.
  const std::pair<const char*, const char*> texts[] = {{"cfsysdrv", ""},
                                                       {"cfbakdrv", "backup\\"},
                                                       {"cfprndev", ""},
                                                       {"cfcompany", "Demo County Road Department"},
                                                       {"cfaddr1", "100 Garage Road"},
                                                       {"cfaddr2", ""},
                                                       {"cfphone", "555-010-0100"},
                                                       {"cffax", "555-010-0101"},
                                                       {"cfcity", "Demo City"},
                                                       {"cfstate", "NA"},
                                                       {"cfzip", "00000"},
                                                       {"cftwp", ""},
                                                       {"cfinvmsg", ""},
                                                       {"cfinvloc", "MAIN      "}};
  for (const auto& [name, value] : texts) {
    INV_RETURN_IF_ERROR(mem.set(name, core::Value::text(value)));
  }
  return mem.write(env, control);
}

// One empty letter-size page, with the cross-reference table its readers expect.
std::string blank_pdf() {
  // The order is fixed: objects are numbered from 1 by position, and the references inside them (2
  // 0 R for the page tree, 3 0 R for the page) rely on it. The page measures 612 by 792 points,
  // 8.5 by 11 inches at 72 points to the inch.
  const char* objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  int number = 0;
  for (const char* object : objects) {
    // The offset must be taken before the object is appended, as it has to point at the first byte
    // of its "n 0 obj" line. The header is 9 bytes, so object 1 starts at 9; it takes 49 bytes, so
    // object 2 starts at 58.
    offsets.push_back(pdf.size());
    pdf += std::to_string(++number) + " 0 obj\n" + object + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The count is one more than the objects because entry 0, the head of the free list, is part of
  // the table: three objects give "0 4".
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t at : offsets) {
    char entry[24];
    // A cross-reference entry must be exactly 20 bytes, since readers find entries by
    // multiplication: 10 digits, a space, 5 digits, a space, n, a space and the line feed. The
    // buffer holds that and the closing zero. Object 1 gives "0000000009 00000 n ".
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
    pdf += entry;
  }
  // The number after startxref is the byte offset of the word xref, noted before the table was
  // appended; a reader starts from it. Size counts entry 0 as well, so it is 4.
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

// Gives 0 when the folder is finished or was already, 1 when a step fails and 2 for a wrong number
// of arguments.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_data FOLDER\n");
    return 2;
  }
  core::Env& env = *core::posix_env();
  // Slashes at the end are cut so that the joined paths hold no double ones: "demo//" becomes
  // "demo". A lone "/" is kept, or the root folder would turn into an empty name.
  std::string folder = argv[1];
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string control = folder + "/control.mem";
  // Tested before anything is created, so a finished folder is not touched at all, not even to add
  // a file missing from it.
  if (env.resolve_case(control).ok()) return 0;
  core::Status s = env.create_dir(folder + "/data");
  if (!s.ok()) return fail("creating " + folder + "/data", s);

  // Declared before the Demo, which keeps a reference to it.
  table::Catalog catalog(env);
  Demo demo(env, catalog,
            temp::UpdateFolders{folder + "/" + app::templates::kFolderName, folder + "/OLDTALVO",
                                folder + "/data", folder});
  // An error in one step skips the later ones and leaves control.mem unwritten, so the next start
  // goes through the steps again.
  if (s = demo.install(); !s.ok()) return fail("installing the tables", s);
  if (s = demo.samples(); !s.ok()) return fail("adding the sample records", s);
  if (s = demo.tags(); !s.ok()) return fail("building the index tags", s);
  const std::string blank = folder + "/BLANKPDF.PDF";
  // A blank page already there is kept, whether from an earlier run or put there by the user.
  if (!env.resolve_case(blank).ok()) {
    if (s = core::write_file_atomic(env, blank, blank_pdf()); !s.ok()) return fail("writing " + blank, s);
  }
  if (s = write_control(env, control); !s.ok()) return fail("writing " + control, s);
  return 0;
}
