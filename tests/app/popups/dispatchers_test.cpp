// Every dispatcher of the field pop-ups, fed every target of its table: the picker
// opened by name with the target unchanged, or, with its table missing from the data
// folder, the rule's message; or the dispatcher's answer when no rule matches. The
// caller's selected alias is the same after every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/libs/dispatch.h"
#include "app/libs/program.h"
#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;

// Runs the field pop-up dispatchers by routine name and checks which picker opens, which message
// appears and which alias is selected afterwards. The tables of rows at the end are turned into
// numbered cases by cases(), and the parameterised test plays each case through serve(), which
// builds a fresh application over an in-memory folder and returns an Outcome. A row that opens
// something is played with only its own table present. A row that needs a table, or opens nothing,
// is played with the other optional tables present. A guarded row therefore runs twice.
const std::string kNone(libs::kNoPopup);

// The optional tables that rules test, spelt as the rules name them.
const std::vector<std::string> kOptional = {
    "buexp",    "rawcat",  "rawtype", "rawsrce", "TABSTYPE", "TABMATTP", "TABCOLOR",
    "TABMANUF", "TABSIZE", "culvert", "sign",    "guard",    "kvtfmast", "project",
    "maint2",   "mail",    "rinvloc", "zlog",    "sleg",     "town"};

// Fields left out of a braced row stay empty, so the length of a row tells its kind. Two strings
// are a rule without a table test, four are a rule that tests a table first, and a row with an
// empty opens expects a message only.
struct Row {
  // Handed over exactly as written, capitals and trailing blanks included, because some rows test
  // just those.
  std::string target = {};
  std::string opens = {};    // the picker or routine by name; "" none
  // Must be spelt as in kOptional. The test leaves this table out of the full list by an exact
  // comparison, so "tabcolor" would leave TABCOLOR in the folder and the missing-table run would
  // find it.
  std::string needs = {};    // the table tested first; "" none
  // Compared as a whole, so capitals matter: one dispatcher says "not found" where another says
  // "Not Found" for the same table.
  std::string message = {};  // shown when `needs` is missing, or when nothing opens
};

struct Case {
  std::string dispatcher = {};
  Row row = {};
  // Position in its dispatcher's table, counted from 0; it keeps test names apart when two targets
  // give the same text.
  size_t index = 0;
};
// The quotes make an empty target and trailing blanks visible in a failure report.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.dispatcher << " \"" << c.row.target << "\"";
}

// What one dispatcher call did.
struct Outcome {
  // Also takes the name of a routine, since some dispatchers run one instead of opening a form. It
  // stays empty when the call opens nothing.
  std::string opened;  // the form that opened, "" none
  // Read while the picker or routine is active, so a dispatcher that trimmed or rewrote the target
  // on the way would show up here.
  std::string seen;    // the target the form saw
  std::vector<std::string> messages;
  // Starts true and is narrowed message by message, so it also holds for a call that showed none.
  bool waited = true;  // every message waited for a key or a click
  std::string selected;
  // Copied out because the application that collected them is gone once serve() returns.
  std::vector<std::string> failures;
};

// Runs `c` over a data folder holding (empty) files of `present`, named in lower case
// with a lower-case extension, from a caller whose session selects HVLJPONO.
Outcome serve(const Case& c, const std::vector<std::string>& present) {
  // Declared before the application, which works on it, so that it is destroyed after it. Both are
  // new for every call, and no table or selection passes from one case to the next.
  core::MemoryEnv env;
  AppFixture app(env, "/run");
  // Taken by value because the name is lowered in place. A rule's TABSTYPE becomes the file
  // tabstype.dbf, so the dispatcher has to find a table whatever the case of its name in the rule.
  for (std::string name : present) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    // The file has no content, not even a table header. A rule must be satisfied by its presence
    // alone, because reading it as a table would find nothing there.
    EXPECT_TRUE(core::write_file_atomic(env, app.data_dir() + name + ".dbf", "").ok());
  }
  data::Session& caller = app.program().main_session();
  EXPECT_TRUE(caller.use(app.install("rsal")).ok());
  // Used last, so HVLJPONO is the selected alias when the dispatcher starts. The picker or routine
  // that takes the call then selects rsal, and only a dispatcher that puts the selection back ends
  // on HVLJPONO again.
  EXPECT_TRUE(caller.use(app.install("hvljpono")).ok());
  Outcome out;
  if (app.runtime().has_form(c.row.opens)) {
    // A picker the module has already (forms/getinvl) gives way to a bare form of its
    // name: what is tested here is the dispatcher.
    app.runtime().register_form(c.row.opens, [name = c.row.opens](ui::Runtime& rt) {
      // The name is copied into the factory's capture and given to the form, so the name that the
      // script reports still matches the row.
      auto bare = std::make_unique<ui::Form>(rt, name);
      bare->set_modal(true);
      return bare;
    });
  }
  // A name known as a form is left to the script branch below; only a name that is a routine and
  // no form is replaced here. A row that opens nothing takes neither branch.
  if (!app.runtime().has_form(c.row.opens) && app.runtime().has_routine(c.row.opens)) {
    // A routine the module has (temp/getponoq) gives way to one that notes its call.
    app.runtime().register_routine(c.row.opens, [&, name = c.row.opens] {
      out.opened = name;
      // The pop-up's target is reached through the program, as a real picker would reach it, and
      // is set only while the PopupScope further down exists.
      out.seen = app.program().popup()->target;
      (void)caller.select("rsal");
    });
  } else if (!c.row.opens.empty()) {
    // The script is registered in both runs of a guarded row. If the picker opened although its
    // table is missing, opened would be filled and the test would fail.
    app.host().when_opens(c.row.opens, ui::Script()
                                           .then([&](ui::Form& f) {
                                             out.opened = f.name();
                                             out.seen = app.program().popup()->target;
                                             // The picker selects what it likes.
                                             (void)caller.select("rsal");
                                           })
                                           .close());
  }
  app.runtime().handle_input([&] {
    // Tells the dispatcher which field asked and in which session. The scope has to outlive the
    // routine call, since the target is read from inside it.
    libs::Program::PopupScope scope(app.program(), {c.row.target, &caller});
    // The call must succeed even when no rule matches or a table is missing; those answers are
    // messages, not errors.
    EXPECT_TRUE(app.runtime().run_routine(c.dispatcher).ok());
  });
  out.messages = app.host().message_texts();
  for (const auto& m : app.host().messages()) {
    // One message of another kind is enough to make this false for good.
    out.waited = out.waited && m.kind == ui::HeadlessHost::Message::Kind::kWait;
  }
  // Read after the input has been handled, when the picker has closed and the dispatcher has had
  // its chance to restore the selection.
  out.selected = caller.selected_alias();
  out.failures = app.failures();
  return out;
}

class DispatcherTest : public ::testing::TestWithParam<Case> {};

// A plain rule goes through the first block only, a target without a rule through the second only,
// and a guarded rule through both. For raw.code the first run has buexp alone and opens
// forms/getbuexp; the second has the other nineteen optional tables and expects the message.
TEST_P(DispatcherTest, OpensItsPickerOrSaysWhyNot) {
  const Case& c = GetParam();
  const Row& r = c.row;
  if (!r.opens.empty()) {
    // Only the rule's own table is there (none when it tests none).
    std::vector<std::string> only;
    // With one table present, a rule that tested a different table than the row says would not
    // open its picker. A row that names none gets no optional table at all, which shows that its
    // rule does not depend on one.
    if (!r.needs.empty()) only.push_back(r.needs);
    const Outcome o = serve(c, only);
    EXPECT_EQ(o.opened, r.opens);
    EXPECT_EQ(o.seen, r.target) << "the target reaches the picker unchanged";
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(o.selected, "HVLJPONO") << "the caller's work area comes back";
    for (const std::string& f : o.failures) ADD_FAILURE() << "host: " << f;
  }
  if (!r.needs.empty() || r.opens.empty()) {
    // Every optional table but the rule's own.
    std::vector<std::string> others;
    for (const std::string& t : kOptional) {
      // For a target without a rule, needs is empty and equals no entry, so all twenty tables
      // stay. The answer then cannot come from a missing file.
      if (t != r.needs) others.push_back(t);
    }
    const Outcome o = serve(c, others);
    EXPECT_EQ(o.opened, "");
    if (r.message.empty()) {
      EXPECT_TRUE(o.messages.empty());
    } else {
      // Exactly one message is allowed; a second one after the right text fails too.
      EXPECT_EQ(o.messages, std::vector<std::string>{r.message});
      EXPECT_TRUE(o.waited);
    }
    EXPECT_EQ(o.selected, "HVLJPONO");
    for (const std::string& f : o.failures) ADD_FAILURE() << "host: " << f;
  }
}

std::vector<Case> cases(const std::string& dispatcher, const std::vector<Row>& rows) {
  std::vector<Case> out;
  // The size is taken before the element is added, so the first row gets index 0.
  for (const Row& r : rows) out.push_back({dispatcher, r, out.size()});
  return out;
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  // Takes the part behind the slash: temp/hvljpop with its first row raw.supnum becomes
  // hvljpop_0_raw_supnum. Without a slash, find gives npos, and adding 1 wraps to 0, which keeps
  // the whole name.
  std::string name = info.param.dispatcher.substr(info.param.dispatcher.find('/') + 1) + "_" +
                     std::to_string(info.param.index) + "_" + info.param.row.target;
  for (char& ch : name) {
    // The test framework accepts only letters, digits and underscores in a name, so dots and
    // blanks are replaced. The cast keeps isalnum defined for characters with a negative value.
    if (std::isalnum(static_cast<unsigned char>(ch)) == 0) ch = '_';
  }
  return name;
}

// In the order of the table; a pattern's row is fed a name of the forms that rely on it.
INSTANTIATE_TEST_SUITE_P(
    Hvljpop, DispatcherTest,
    ::testing::ValuesIn(
        cases("temp/hvljpop",
              {
                  {"raw.supnum", "forms/getvend"},
                  {"raw.supname", "forms/getname"},
                  {"rawparts.supnum", "forms/getvend"},
                  {"rawparts.supname", "forms/getname"},
                  {"rawparts.tagnum", "forms/getraw"},
                  {"raw.loc", "forms/getinvl"},
                  {"raw.code", "forms/getbuexp", "buexp", "Expenditure Master File not found"},
                  {"raw.altsup", "forms/getvend"},
                  {"raw.catagory", "forms/getrawc", "rawcat", "Inventory Table File not found"},
                  {"raw.type", "forms/getrawt", "rawtype", "Inventory Table File not found"},
                  {"raw.invsrce", "forms/getraws", "rawsrce", "Inventory Table File not found"},
                  {"raw.vcode", "forms/getvcode"},
                  {"rquo.tagnum", "forms/getraw"},
                  {"rquo.supnum", "forms/getvend"},
                  {"rquo.supname", "forms/getname"},
                  {"rquo.loc", "forms/getinvl"},
                  {"rord.tagnum", "forms/getraw"},
                  {"rord.supnum", "forms/getvend"},
                  {"rord.supname", "forms/getname"},
                  {"rord.loc", "forms/getinvl"},
                  {"rrcp.tagnum", "forms/getraw"},
                  {"rrcp.supnum", "forms/getvend"},
                  {"rrcp.supname", "forms/getname"},
                  {"rrcp.loc", "forms/getinvl"},
                  {"rrcp.catagory", "forms/getrawc", "rawcat", "Inventory Table File not found"},
                  {"rrcp.loc2", "forms/getveh"},
                  {"rrcp.legend", "forms/getsleg"},
                  {"rrcp.signtype", "forms/getstype", "TABSTYPE", "Sign Table File not found"},
                  {"rrcp.mattype", "forms/getsmatt", "TABMATTP", "Sign Table File not found"},
                  {"rrcp.back_color", "forms/getcolor", "TABCOLOR", "Sign Table File not found"},
                  {"rrcp.leg_color", "forms/getcolor", "TABCOLOR", "Sign Table File not found"},
                  {"rrcp.manuf", "forms/getmanuf", "TABMANUF", "Sign Table File not found"},
                  {"rrcp.size", "forms/getsize", "TABSIZE", "Sign Table File not found"},
                  {"rsal.tagnum", "forms/getraw"},
                  {"rsal.loc", "forms/getinvl"},
                  {"rsal.vnum", "forms/getveh"},
                  {"rsal.roadname", "forms/getroad"},
                  {"rsal.route_no", "forms/getroute"},
                  {"rsal.supnum", "forms/getvend"},
                  {"rsal.supname", "forms/getname"},
                  {"rsal.culvertnum", "forms/getculv", "culvert", "Culvert/Bridge File not found"},
                  {"rsal.signnum", "forms/getsignid", "sign", "Sign File not found"},
                  {"rsal.guardnum", "forms/getguard", "guard", "Guardrail File not found"},
                  {"rsal.bridgenum", "forms/getbrdg", "culvert", "Culvert/Bridge File not found"},
                  {"rsal.empid", "forms/getemp", "kvtfmast", "Employee Rates File not found"},
                  {"rsal.project", "forms/getwork", "project",
                   "Pavement Management Work Order File not found"},
                  {"rsal.code", "forms/getbuexp", "buexp", "Expenditure Master File not found"},
                  {"rord.code", "forms/getbuexp", "buexp", "Expenditure Master File not found"},
                  {"rord.vnum", "forms/getveh"},
                  {"rrcp.code", "forms/getbuexp", "buexp", "Expenditure Master File not found"},
                  {"rquo.code", "forms/getbuexp", "buexp", "Expenditure Master File not found"},
                  {"rsal.maint_id", "forms/getmaint2", "maint2", "Sign Maintenanace File not found"},
                  {"radj.tagnum", "forms/getraw"},
                  {"radj.loc", "forms/getinvl"},
                  {"rinvloc.city", "forms/getcity", "mail", "Mail Routes File not found"},
                  {"rord.pono", "forms/getjpono"},
                  {"rord.accntreq", "forms/getjareq"},
                  {"rord.req", "forms/getjreq"},
                  {"rquo.pono", "forms/getjpono"},
                  {"rquo.accntreq", "forms/getjareq"},
                  {"rquo.req", "forms/getjreq"},
                  {"rrcp.pono", "forms/getjpono"},
                  {"rrcp.accntreq", "forms/getjareq"},
                  {"rrcp.req", "forms/getjreq"},
                  {"bacctreq3", "forms/getjareq"},
                  {"bpono", "forms/getjpono"},
                  {"breqh", "forms/getjreq"},
                  {"btagnum6", "forms/getraw"},
                  {"broute", "forms/getroute"},
                  {"dsupname", "forms/getname"},
                  {"dsupnum", "forms/getvend"},
                  {"broad", "forms/getroad"},
                  {"bvnum", "forms/getveh"},
                  {"begveh3a", "forms/getveh"},
                  {"bculvnum", "forms/getculv", "culvert", "Culvert/Bridge File not found"},
                  {"bsignnum", "forms/getsignid", "sign", "Sign File not found"},
                  {"bguardnum", "forms/getguard", "guard", "Guardrail File not found"},
                  {"bbridgenum", "forms/getbrdg", "culvert", "Culvert/Bridge File not found"},
                  {"bempid", "forms/getemp", "kvtfmast", "Employee Rates File not found"},
                  {"bacct2", "forms/getbuexp", "buexp", "Expenditure Master File not found"},
                  {"cmatt", "forms/getraw"},
                  {"cfinvloc", "forms/getinvl", "rinvloc", "Inventory Locations File not found"},
                  {"begloc6a", "forms/getinvl", "rinvloc", "Inventory Locations File not found"},
                  {"cloct", "forms/getinvl", "rinvloc", "Inventory Locations File not found"},
                  {"workfile.tagnum", "forms/getraw"},
                  {"workfile.code", "forms/getbuexp", "buexp", "Expenditure Master File not found"},
                  {"workfile.supnum", "forms/getvend"},
                  {"workfile.supname", "forms/getname"},
                  {"workfile.loc", "forms/getinvl"},
                  {"workfile.vnum", "forms/getveh"},
                  {"rhead.req", "temp/getgreqh"},
                  {"rhead.supnum", "forms/getvend"},
                  {"rhead.supname", "forms/getname"},
                  {"rhead.empname", "forms/getemp", "kvtfmast", "Employee Rates File not found"},
                  {"rhead.code", "forms/getbuexp", "buexp", "Expenditure Master File not found"},
                  // Exact bindings are whole and case-sensitive; patterns never match capitals.
                  {"RSAL.TAGNUM", "", "", kNone},
                  {"rsal.tagnum2", "", "", kNone},
                  {"rsal.tagnum   ", "forms/getraw"},
                  {"BTAGNUM6", "", "", kNone},
                  {"amt2trx", "", "", kNone},
                  {"", "", "", kNone},
                  // A target shorter than the tested letters never matches them.
                  {"cma", "", "", kNone},
                  {"bre", "", "", kNone},
              })),
    case_name);

// Targets of temp/hvljpop lead elsewhere here: rsal.tagnum opens forms/getmatsi instead of
// forms/getraw, and rsal.project tests zlog instead of project. The three req fields go to names
// under temp. The last two rows show that bindings match as a whole and that cfinvloc, served by
// the first dispatcher, has no rule in this one.
INSTANTIATE_TEST_SUITE_P(Hvljpop2, DispatcherTest,
                         ::testing::ValuesIn(cases("temp/hvljpop2",
                                                   {
                                                       {"rsal.project", "forms/getzlogm", "zlog",
                                                        "Response Log File not found"},
                                                       {"rord.req", "temp/getponoj"},
                                                       {"rquo.req", "temp/getponoq"},
                                                       {"rrcp.req", "temp/getponor"},
                                                       {"rsal.tagnum", "forms/getmatsi"},
                                                       {"rrcp.tagnum", "forms/getmfgr1"},
                                                       {"rsal.tagnum2", "", "", kNone},
                                                       {"cfinvloc", "", "", kNone},
                                                   })),
                         case_name);

// Most targets here are variable names matched by letters at fixed places, so a prefix and a
// suffix may vary: btagnumB and ftagnumh both open forms/getraw. In begloc2 the letters loc start
// at 4 and the 2 behind them is ignored; in bloc2 they start at 2 and the same 2 prevents the
// match, while trailing blanks do not. The near misses at the end, such as bsupnu and BTAGNUM,
// guard against looser matching.
INSTANTIATE_TEST_SUITE_P(
    Popqmrr, DispatcherTest,
    ::testing::ValuesIn(cases(
        "temp/popqmrr",
        {
            {"bcodeo", "forms/getbuexp", "buexp", "Expenditure Account Master File not found"},
            {"bacctreq3", "forms/getjareq"},
            {"bpono", "forms/getjpono"},
            {"breq", "forms/getjreq"},
            {"bsupnum3", "forms/getvend"},
            {"esupnum3", "forms/getvend"},
            {"bsupname", "forms/getname"},
            {"esupnam", "forms/getname"},
            {"btagnumB", "forms/getraw"},
            {"etagnum", "forms/getraw"},
            {"bcatagory", "forms/getrawc", "rawcat", "Inventory Table File not found"},
            {"btype", "forms/getrawt", "rawtype", "Inventory Table File not found"},
            {"bsrce", "forms/getraws", "rawsrce", "Inventory Table File not found"},
            {"begcat", "forms/getrawc", "rawcat", "Inventory Table File not found"},
            {"begtype2", "forms/getrawt", "rawtype", "Inventory Table File not found"},
            {"endsrce", "forms/getraws", "rawsrce", "Inventory Table File not found"},
            {"bculvnum", "forms/getculv", "culvert", "Culvert/Bridge File not found"},
            {"bsignnum", "forms/getsignid", "sign", "Sign File not found"},
            {"eguardnum", "forms/getguard", "guard", "Guardrail File not found"},
            {"bbridgenum", "forms/getbrdg", "culvert", "Culvert/Bridge File not found"},
            {"bvnum", "forms/getveh"},
            {"begloc2a", "forms/getinvl", "rinvloc", "Inventory Locations File not found"},
            {"bloc", "forms/getinvl", "rinvloc", "Inventory Locations File not found"},
            {"blegend", "forms/getsleg", "sleg", "MUTCD Code File not found"},
            {"bproject", "forms/getwork", "project",
             "Pavement Management Work Order File not found"},
            {"ftagnumh", "forms/getraw"},
            {"broute_no", "forms/getroute"},
            {"fsupnameh", "forms/getname"},
            {"tsupnumh", "forms/getvend"},
            {"broadname", "forms/getroad"},
            {"begveh3a", "forms/getveh"},
            {"bempid", "forms/getemp", "kvtfmast", "Employee Rates File not found"},
            {"bacct2", "forms/getbuexp", "buexp", "Expenditure Master File not found"},
            // "loc" at 2 only where the name ends there; at 4 with anything after.
            {"eloc", "forms/getinvl", "rinvloc", "Inventory Locations File not found"},
            {"bloc   ", "forms/getinvl", "rinvloc", "Inventory Locations File not found"},
            {"bloc2", "", "", kNone},
            {"begloc2", "forms/getinvl", "rinvloc", "Inventory Locations File not found"},
            {"bbridge2", "", "", kNone},
            {"bdesc", "", "", kNone},
            {"bjobnum", "", "", kNone},
            {"btdate", "", "", kNone},
            {"bqtyord", "", "", kNone},
            {"fempnameh", "", "", kNone},
            {"BTAGNUM", "", "", kNone},
            {"bsupnu", "", "", kNone},
        })),
    case_name);

// The word project is accepted at the start of a name or after one letter, with or without
// something behind it, but only in lower case. The same bproject opens forms/getwork through
// temp/popqmrr, so the two dispatchers must not be swapped.
INSTANTIATE_TEST_SUITE_P(
    Popqmrr2, DispatcherTest,
    ::testing::ValuesIn(
        cases("temp/popqmrr2",
              {
                  {"bproject", "forms/getzlogm", "zlog", "Response Log File not found"},
                  {"eproject2", "forms/getzlogm", "zlog", "Response Log File not found"},
                  {"project", "forms/getzlogm", "zlog", "Response Log File not found"},
                  {"btagnum", "", "", kNone},
                  {"bPROJECT", "", "", kNone},
              })),
    case_name);

// Several different variables lead to the same vendor picker, and bsupname also works without its
// last letter. name.supnum has no rule although bsupnum has one, so the field part of a binding
// must not be matched by the rules for variables.
INSTANTIATE_TEST_SUITE_P(
    Namepop, DispatcherTest,
    ::testing::ValuesIn(
        cases("temp/namepop",
              {
                  {"name.account", "forms/getbuexp", "buexp", "Expenditure Master File Not Found"},
                  {"name.twp", "forms/gettwp", "town", "Township Master File Not Found"},
                  {"name.custom2n", "forms/getbucd2"},
                  {"name.customn", "forms/getbucds"},
                  {"bcontact", "forms/getcntct"},
                  {"bsupnum", "forms/getvend"},
                  {"bsupname", "forms/getname"},
                  {"bsupnam", "forms/getname"},
                  {"bemp1", "forms/getvemp"},
                  {"bphone", "forms/getphone"},
                  {"bvend1", "forms/getvend"},
                  {"cnum", "forms/getvend"},
                  {"nnum", "forms/getvend"},
                  // The vendor master's other fields have no pop-up.
                  {"name.supnum", "", "", kNone},
                  {"name.phone", "", "", kNone},
              })),
    case_name);

// This dispatcher's own answer when no rule matches, used in place of kNone.
const std::string kNoSecond = "F11 Popup selection is not available for this field";

// name.customn opens forms/getvcat here and forms/getbucds through temp/namepop. name.account,
// which the first dispatcher serves, gets the refusal even though buexp is present in that run.
INSTANTIATE_TEST_SUITE_P(Namepop2, DispatcherTest,
                         ::testing::ValuesIn(cases("temp/namepop2",
                                                   {
                                                       {"name.customn", "forms/getvcat"},
                                                       {"name.custom2n", "forms/getvcls"},
                                                       {"name.account", "", "", kNoSecond},
                                                       {"bsupnum", "", "", kNoSecond},
                                                   })),
                         case_name);

// Category, type and source name no table here, unlike in temp/hvljpop, so their pickers must open
// from a folder without rawcat, rawtype or rawsrce. Only raw.code still tests its table.
// raw2.supnum shows that the alias must match in full.
INSTANTIATE_TEST_SUITE_P(Rawpop, DispatcherTest,
                         ::testing::ValuesIn(cases("temp/rawpop",
                                                   {
                                                       {"raw.supnum", "forms/getvend"},
                                                       {"raw.supname", "forms/getname"},
                                                       {"raw.loc", "forms/getinvl"},
                                                       {"raw.code", "forms/getbuexp", "buexp",
                                                        "Expenditure Master File not found"},
                                                       {"raw.altsup", "forms/getvend"},
                                                       {"raw.catagory", "forms/getrawc"},
                                                       {"raw.type", "forms/getrawt"},
                                                       {"raw.invsrce", "forms/getraws"},
                                                       {"raw.vcode", "forms/getvcode"},
                                                       {"raw.mattype", "forms/getsmatt"},
                                                       {"raw.back_color", "forms/getcolor"},
                                                       {"raw.leg_color", "forms/getcolor"},
                                                       {"raw.manuf", "forms/getmanuf"},
                                                       {"raw.legend", "forms/getsleg"},
                                                       {"raw.size", "forms/getsize"},
                                                       {"raw.signtype", "forms/getstype"},
                                                       {"raw.tagnum", "", "", kNone},
                                                       {"raw2.supnum", "", "", kNone},
                                                   })),
                         case_name);

// The item editors' dispatchers: alike but for the alias.
std::vector<Row> editor_rows(const std::string& alias) {
  // The last row is fixed on purpose of the comparison: an editor must refuse the plain raw alias,
  // so this function cannot be called with "raw", whose first row would contradict it. vcode has
  // no rule here although temp/rawpop serves it, and the three table messages name category, type
  // and source separately.
  return {
      {alias + ".supnum", "forms/getvend"},
      {alias + ".supname", "forms/getname"},
      {alias + ".loc", "forms/getinvl"},
      {alias + ".code", "forms/getbuexp", "buexp", "Expenditure Master File not found"},
      {alias + ".altsup", "forms/getvend"},
      {alias + ".catagory", "forms/getrawc", "rawcat", "Inventory Category File not found"},
      {alias + ".type", "forms/getrawt", "rawtype", "Inventory Type File not found"},
      {alias + ".invsrce", "forms/getraws", "rawsrce", "Inventory Source File not found"},
      {alias + ".vcode", "", "", kNone},
      {"raw.supnum", "", "", kNone},
  };
}

INSTANTIATE_TEST_SUITE_P(Raw2pop, DispatcherTest,
                         ::testing::ValuesIn(cases("temp/raw2pop", editor_rows("raw2"))),
                         case_name);
// The alias is rawpop, not raw3 as the dispatcher's name might suggest; here it is a table alias
// and has nothing to do with the routine temp/rawpop.
INSTANTIATE_TEST_SUITE_P(Raw3pop, DispatcherTest,
                         ::testing::ValuesIn(cases("temp/raw3pop", editor_rows("rawpop"))),
                         case_name);

}  // namespace
