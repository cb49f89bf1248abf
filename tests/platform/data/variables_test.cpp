// The run-wide variable store: public and private scopes traced through routine
// calls, names in every spelling, objects and their lifetime, and restore/save
// against saved-variable files that hold settings of sibling modules.
#include "platform/data/variables.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/core/env.h"
#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "tests/platform/data/mem_bytes.h"

namespace {

using core::Decimal;
using core::Status;
using core::StatusCode;
using core::Value;
using data::ObjectRef;
using data::PrivateScope;
using data::Variables;

Value num(int64_t i) { return Value::number(Decimal::from_int(i)); }

// Words for the codes the scope cases expect. Other codes become "other", which no expected text
// contains, so an unforeseen code shows up as a mismatch.
const char* code_word(StatusCode code) {
  switch (code) {
    case StatusCode::kOk:
      return "ok";
    case StatusCode::kNotFound:
      return "notfound";
    case StatusCode::kExists:
      return "exists";
    case StatusCode::kInvalidArgument:
      return "invalid";
    default:
      return "other";
  }
}

// Records what a case observes, as space-separated words: a variable's value
// (".F.", "2", "-" when absent) or a call's outcome ("ok", "notfound", ...).
class Trace {
 public:
  // Keeps a reference, so the store must outlive the trace.
  explicit Trace(Variables& vars) : vars_(vars) {}
  void see(std::string_view name) {
    const auto r = vars_.get(name);
    // A missing variable is an ordinary observation, "-". Any other failure, such as reading a
    // variable that holds an object, gives "error", so the two can't be confused.
    add(r.ok() ? r->display() : r.status().is(StatusCode::kNotFound) ? "-" : "error");
  }
  void status(const Status& s) { add(code_word(s.code())); }
  // The blank goes in front of a word and only when one is already there, so expected texts need
  // no blank at either end.
  void add(const std::string& word) { words_ += (words_.empty() ? "" : " ") + word; }
  const std::string& words() const { return words_; }

 private:
  Variables& vars_;
  std::string words_;
};

// ---- Scopes ---------------------------------------------------------------------------

struct ScopeCase {
  // The name also serves as the gtest test name, so it must be a valid identifier part and unique.
  const char* name;
  // Returns void because ASSERT_TRUE inside it needs that. A failed ASSERT leaves just the lambda;
  // the test body then still compares the words gathered so far.
  std::function<void(Variables&, Trace&)> run;
  std::string expected;
};

// gtest calls this to print a parameter; the struct holds a std::function, whose bytes would tell
// a reader nothing.
void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.name; }

class VariablesScopeTest : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(VariablesScopeTest, Trace) {
  Variables vars;
  Trace trace(vars);
  GetParam().run(vars, trace);
  EXPECT_EQ(trace.words(), GetParam().expected);
  // By now the lambda's local guards are destroyed, also after an early return, so a depth other
  // than 0 means a guard failed to close its scope.
  EXPECT_EQ(vars.scope_depth(), 0u);
}

const ScopeCase kScopeCases[] = {
    {"PrivateIsSeenByCalleeAndGoneAfterReturn",
     [](Variables& v, Trace& t) {
       {
         // The guard stands for a routine call: the scope stays open until the variable is
         // destroyed at the closing brace. It needs a name, since a discarded temporary would
         // close the scope at once.
         auto routine = v.private_scope();
         ASSERT_TRUE(v.declare_private("x", num(2)).ok());
         {
           // An empty scope on top: the lookup passes through it to the caller's x and yields 2.
           auto callee = v.private_scope();
           t.see("x");
         }
         t.see("x");
       }
       t.see("x");
     },
     "2 2 -"},
    {"PrivateHidesPublicWhichComesBackWithItsOldValue",
     [](Variables& v, Trace& t) {
       ASSERT_TRUE(v.declare_public("x", num(1)).ok());
       {
         auto routine = v.private_scope();
         ASSERT_TRUE(v.declare_private("x", num(2)).ok());
         t.see("x");
         {
           auto callee = v.private_scope();
           // The assignment goes to the innermost visible x, which changes from 2 to 3. The public
           // x keeps its 1 and shows again once the routine's scope closes, hence the final word.
           t.status(v.set_existing("x", num(3)));  // the caller's private one
           t.see("x");
         }
         t.see("x");
       }
       t.see("x");
     },
     "2 ok 3 3 1"},
    {"CalleePrivateHidesCallerPrivate",
     [](Variables& v, Trace& t) {
       auto caller = v.private_scope();
       ASSERT_TRUE(v.declare_private("x", num(1)).ok());
       {
         auto callee = v.private_scope();
         ASSERT_TRUE(v.declare_private("x", num(2)).ok());
         t.see("x");
       }
       t.see("x");
     },
     "2 1"},
    {"DefaultInitialValueIsFalse",
     [](Variables& v, Trace& t) {
       // Without an initial value both kinds of declaration store logical false, so the variable
       // exists and reads ".F." rather than "-".
       ASSERT_TRUE(v.declare_public("p").ok());
       auto routine = v.private_scope();
       ASSERT_TRUE(v.declare_private("q").ok());
       t.see("p");
       t.see("q");
     },
     ".F. .F."},
    {"SetOrCreateInsideScopeMakesAPrivate",
     [](Variables& v, Trace& t) {
       {
         auto routine = v.private_scope();
         // No x is visible, so one is created in the open scope and goes away with it.
         t.status(v.set_or_create("x", num(5)));
         t.see("x");
       }
       t.see("x");
     },
     "ok 5 -"},
    {"SetOrCreateOutsideScopesMakesAPublic",
     [](Variables& v, Trace& t) {
       // With no scope open there is nothing to tie x to, so it becomes public and is still 5
       // after a routine has come and gone.
       t.status(v.set_or_create("x", num(5)));
       {
         auto routine = v.private_scope();
         t.see("x");
       }
       t.see("x");
     },
     "ok 5 5"},
    {"SetOrCreateAssignsTheVisibleOuterVariable",
     [](Variables& v, Trace& t) {
       ASSERT_TRUE(v.declare_public("x", num(1)).ok());
       {
         auto caller = v.private_scope();
         ASSERT_TRUE(v.declare_private("y", num(1)).ok());
         {
           auto callee = v.private_scope();
           // Both names are visible from the callee, so the outer variables are assigned and no
           // private is created here. After the caller closes, the public x keeps 7, while y, the
           // caller's private, is gone with its 8.
           ASSERT_TRUE(v.set_or_create("x", num(7)).ok());
           ASSERT_TRUE(v.set_or_create("y", num(8)).ok());
         }
         t.see("x");
         t.see("y");
       }
       t.see("x");
       t.see("y");
     },
     "7 8 7 -"},
    {"RedeclaringPrivateInTheSameScopeKeepsIt",
     [](Variables& v, Trace& t) {
       auto routine = v.private_scope();
       ASSERT_TRUE(v.declare_private("x", num(1)).ok());
       ASSERT_TRUE(v.set_existing("x", num(4)).ok());
       // Declaring it again succeeds but ignores the new initial value 9, because X is the same
       // name as x and the scope already has it; x stays 4.
       t.status(v.declare_private("X", num(9)));
       t.see("x");
       {
         auto callee = v.private_scope();
         // In a new scope the same declaration does create a variable. It shows 9 and, when the
         // callee closes, uncovers the 4.
         ASSERT_TRUE(v.declare_private("x", num(9)).ok());
         t.see("x");
       }
       t.see("x");
     },
     "ok 4 9 4"},
    {"ReleasedPrivateKeepsTheOuterHiddenUntilItsScopeCloses",
     [](Variables& v, Trace& t) {
       ASSERT_TRUE(v.declare_public("x", num(1)).ok());
       {
         auto routine = v.private_scope();
         ASSERT_TRUE(v.declare_private("x", num(2)).ok());
         t.status(v.release("x"));
         // Reads "-" and not 1: the released private leaves its name reserved in this scope, so
         // lookups stop there and don't fall through to the public x.
         t.see("x");
         t.status(v.release("x"));  // the hidden public is out of reach
         t.status(v.set_existing("x", num(9)));
         ASSERT_TRUE(v.set_or_create("x", num(3)).ok());  // a private again
         t.see("x");
       }
       // Closing the scope removes both the second private and the hiding, so the untouched public
       // 1 is visible again.
       t.see("x");
     },
     "ok - notfound notfound 3 1"},
    {"CalleeReleasesCallerPrivate",
     [](Variables& v, Trace& t) {
       auto caller = v.private_scope();
       ASSERT_TRUE(v.declare_private("x", num(2)).ok());
       {
         auto callee = v.private_scope();
         t.status(v.release("x"));
         t.see("x");
         // The caller's x is released, so nothing is visible to assign and the new x goes into the
         // innermost scope. It ends with the callee: the caller then reads "-", not 5.
         ASSERT_TRUE(v.set_or_create("x", num(5)).ok());  // the callee's own
         t.see("x");
       }
       t.see("x");
     },
     "ok - 5 -"},
    {"ReleasedPublicIsGone",
     [](Variables& v, Trace& t) {
       ASSERT_TRUE(v.declare_public("x", num(1)).ok());
       // Releases under another spelling; the second release then finds nothing to remove and
       // reports notfound.
       t.status(v.release("X"));
       t.see("x");
       t.status(v.release("x"));
     },
     "ok - notfound"},
    {"PublicDeclaredInARoutineOutlivesItAndKeepsItsValue",
     [](Variables& v, Trace& t) {
       {
         auto routine = v.private_scope();
         ASSERT_TRUE(v.declare_public("x", num(1)).ok());
       }
       t.see("x");
       // The public already exists, so this succeeds without storing 3. A routine can therefore
       // declare a public on each call without wiping the earlier value.
       t.status(v.declare_public("x", num(3)));
       t.see("x");
     },
     "1 ok 1"},
    {"PublicCannotBeDeclaredOverAPrivate",
     [](Variables& v, Trace& t) {
       {
         auto routine = v.private_scope();
         ASSERT_TRUE(v.declare_private("x", num(1)).ok());
         // Refused with kExists while a private x is visible. Nothing is created behind it either:
         // after the routine closes, x reads "-".
         t.status(v.declare_public("x", num(3)));
         t.see("x");
       }
       t.see("x");
     },
     "exists 1 -"},
    {"PrivateNeedsAnOpenScope",
     [](Variables& v, Trace& t) {
       // A private must belong to a scope. With none open the call fails and doesn't fall back to
       // a public, unlike set_or_create.
       t.status(v.declare_private("x", num(1)));
       t.see("x");
     },
     "invalid -"},
    {"GuardClosedOutOfOrderClosesItsOwnScopeOnly",
     [](Variables& v, Trace& t) {
       // optional lets the case end a guard early and out of order, which block-scoped guards
       // can't do.
       std::optional<PrivateScope> outer = v.private_scope();
       ASSERT_TRUE(v.declare_private("x", num(1)).ok());
       std::optional<PrivateScope> inner = v.private_scope();
       ASSERT_TRUE(v.declare_private("y", num(2)).ok());
       // Closes the lower of two scopes: x goes with it, y in the upper one stays, and the depth
       // drops from 2 to 1.
       outer.reset();
       t.add(std::to_string(v.scope_depth()));
       t.see("x");
       t.see("y");
       {
         auto later = v.private_scope();
         ASSERT_TRUE(v.declare_private("z", num(3)).ok());
         // Again a lower scope closes while a newer one is open. Removing the top scope instead of
         // the guard's own would lose z and keep y.
         inner.reset();
         t.see("y");
         t.see("z");
       }
       t.see("z");
     },
     "1 - 2 - 3 -"},
    {"MovedGuardClosesOnce",
     [](Variables& v, Trace& t) {
       std::vector<PrivateScope> guards;
       // Adding the second guard may move the first one as the vector grows, so moving must hand
       // over the scope without closing it.
       guards.push_back(v.private_scope());
       guards.push_back(v.private_scope());
       ASSERT_TRUE(v.declare_private("x", num(1)).ok());
       PrivateScope taken = std::move(guards.back());
       guards.pop_back();  // the moved-from guard does nothing
       t.see("x");
       // The right side runs first, so three scopes are open for a moment; the assignment then
       // closes the one taken held, which is not the top one. x was in it and reads "-", and the
       // depth ends at 2: the first guard's scope and the new one.
       taken = v.private_scope();  // closes the scope it held, opens a new one
       t.see("x");
       t.add(std::to_string(v.scope_depth()));
     },
     "1 - 2"},
};

INSTANTIATE_TEST_SUITE_P(Cases, VariablesScopeTest, ::testing::ValuesIn(kScopeCases),
                         [](const auto& c) { return std::string(c.param.name); });

// ---- Names ----------------------------------------------------------------------------

TEST(VariablesNameTest, EverySpellingNamesTheSameVariableAndTheFirstIsShown) {
  Variables vars;
  ASSERT_TRUE(vars.declare_public("CfCompany", Value::text("Road Dept")).ok());
  for (const char* spelling :
       {"cfcompany", "CFCOMPANY", "m.cfcompany", "M.CfCompany", "m->CFCOMPANY", "M->cfcompany"}) {
    SCOPED_TRACE(spelling);
    EXPECT_TRUE(vars.exists(spelling));
    // Stores the spelling itself as the value and reads it back under yet another spelling, so a
    // value left by the previous round can't pass.
    ASSERT_TRUE(vars.set_existing(spelling, Value::text(spelling)).ok());
    const auto got = vars.get("cfCOMPANY");
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->as_text(), spelling);
  }
  // Six assignments under other spellings added no variable and did not change the name as first
  // declared.
  EXPECT_EQ(vars.names(), std::vector<std::string>{"CfCompany"});

  // "m" is a name like any other; "mx" is not "x" with a prefix.
  ASSERT_TRUE(vars.set_or_create("m", num(1)).ok());
  ASSERT_TRUE(vars.set_or_create("mx", num(2)).ok());
  // The prefix is removed first, leaving "M", which matches the variable m without regard to case.
  EXPECT_EQ(vars.get("m.M")->display(), "1");
  EXPECT_FALSE(vars.exists("x"));
  EXPECT_EQ(vars.names(), (std::vector<std::string>{"CfCompany", "m", "mx"}));
}

TEST(VariablesNameTest, MalformedNamesAreRefusedEverywhere) {
  Variables vars;
  // Without an open scope declare_private would return kInvalidArgument for that reason alone, and
  // the check on the name would prove nothing.
  auto scope = vars.private_scope();
  // Some entries are less obvious: one prefix is taken off "m.m.x", so a dot remains; the name
  // with a zero byte is built with its length, as it would otherwise end at "cf" and be valid; 255
  // characters is one too many.
  for (const std::string& bad :
       {std::string(""), std::string("m."), std::string("m->"), std::string("1abc"),
        std::string("cf company"), std::string("cf-x"), std::string("m.m.x"), std::string("\xC9t"),
        std::string("cf\0x", 4), std::string(255, 'a')}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(vars.declare_public(bad).code(), StatusCode::kInvalidArgument);
    EXPECT_EQ(vars.declare_private(bad).code(), StatusCode::kInvalidArgument);
    EXPECT_EQ(vars.set_or_create(bad, num(1)).code(), StatusCode::kInvalidArgument);
    EXPECT_EQ(vars.get(bad).status().code(), StatusCode::kInvalidArgument);
    EXPECT_EQ(vars.release(bad).code(), StatusCode::kInvalidArgument);
    EXPECT_FALSE(vars.exists(bad));
  }
  EXPECT_TRUE(vars.names().empty());
  // The accepted side of the same limits: a leading underscore, a digit after the first character,
  // and exactly 254 characters.
  for (const std::string& good : {std::string("_x"), std::string("x1_"), std::string(254, 'a')}) {
    EXPECT_TRUE(vars.set_or_create(good, num(1)).ok()) << good;
  }
}

TEST(VariablesNameTest, NamesListsVisibleVariablesByPrefixOncePerName) {
  Variables vars;
  for (const char* name : {"cfA", "CFb", "cfd", "other"}) {
    ASSERT_TRUE(vars.declare_public(name).ok());
  }
  auto routine = vars.private_scope();
  ASSERT_TRUE(vars.declare_private("cfc").ok());
  ASSERT_TRUE(vars.declare_private("cFa").ok());  // hides the public cfA
  ASSERT_TRUE(vars.declare_private("cfd").ok());
  ASSERT_TRUE(vars.release("cfd").ok());  // and keeps hiding the public cfd
  // An empty scope on top, so the names have to be gathered from the scopes below it as well as
  // from the publics.
  auto callee = vars.private_scope();

  // The prefix and the order ignore case: sorted by bytes, CFb would come before cFa. The hidden
  // cfA is listed once, in the private's spelling, and the released cfd doesn't appear although
  // its public still exists.
  EXPECT_EQ(vars.names("Cf"), (std::vector<std::string>{"cFa", "CFb", "cfc"}));
  EXPECT_EQ(vars.names(), (std::vector<std::string>{"cFa", "CFb", "cfc", "other"}));
  EXPECT_TRUE(vars.names("cfx").empty());
}

// ---- Errors and objects ---------------------------------------------------------------

TEST(VariablesErrorTest, MissingVariablesAreNotFoundAndNeverCreated) {
  Variables vars;
  const auto got = vars.get("m.cfMissing");
  EXPECT_EQ(got.status().code(), StatusCode::kNotFound);
  // The message repeats the name as the caller wrote it, so a failing lookup can be traced.
  EXPECT_NE(got.status().message().find("cfMissing"), std::string::npos) << got.status().message();
  EXPECT_EQ(vars.get_object("cfMissing").status().code(), StatusCode::kNotFound);

  // With a scope open set_or_create would make a private here; set_existing must still refuse, for
  // values and for objects.
  auto routine = vars.private_scope();
  EXPECT_EQ(vars.set_existing("cfMissing", num(1)).code(), StatusCode::kNotFound);
  EXPECT_EQ(vars.set_existing("cfMissing", ObjectRef()).code(), StatusCode::kNotFound);
  EXPECT_FALSE(vars.exists("cfMissing"));
  EXPECT_FALSE(vars.holds_object("cfMissing"));
}

// App and Barcode are unrelated types, so asking for the wrong one can be told apart from asking
// for the right one.
struct App {
  int id = 0;
};
struct Barcode {};

TEST(VariablesObjectTest, ObjectIsTypedAndLivesAsLongAsItsVariable) {
  Variables vars;
  auto app = std::make_shared<App>(App{7});
  const std::weak_ptr<App> watch = app;
  // Moving the pointer in leaves the variable as the sole owner, and the weak pointer can then
  // report when the object is freed.
  ASSERT_TRUE(vars.set_or_create("oApp", ObjectRef("Application", std::move(app))).ok());
  ASSERT_FALSE(watch.expired());

  const auto got = vars.get_object("OAPP");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->type_name(), "Application");
  ASSERT_NE(got->as<App>(), nullptr);
  EXPECT_EQ(got->as<App>()->id, 7);
  // The wrong type gives a null pointer, not a reinterpreted object.
  EXPECT_EQ(got->as<Barcode>(), nullptr);
  EXPECT_TRUE(vars.holds_object("oapp"));
  // The variable exists but has no plain value, so the code is kInvalidArgument and not kNotFound.
  EXPECT_EQ(vars.get("oapp").status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(vars.names("o"), std::vector<std::string>{"oApp"});

  ASSERT_TRUE(vars.release("oapp").ok());
  EXPECT_FALSE(watch.expired());  // `got` still holds it
}

TEST(VariablesObjectTest, ObjectIsFreedWhenReleasedReplacedOrItsScopeCloses) {
  Variables vars;
  std::weak_ptr<Barcode> watch;
  // Makes an object, points watch at it and gives away the one strong reference. watch.expired()
  // therefore tells whether the store has let go of the latest object.
  auto fresh = [&watch] {
    auto b = std::make_shared<Barcode>();
    watch = b;
    return ObjectRef("Barcode", std::move(b));
  };

  ASSERT_TRUE(vars.set_or_create("oBar", fresh()).ok());
  ASSERT_TRUE(vars.release("obar").ok());
  EXPECT_TRUE(watch.expired());

  ASSERT_TRUE(vars.set_or_create("oBar", fresh()).ok());
  // Overwriting frees the object but keeps the variable: it now holds null, and get_object reports
  // the wrong kind of content, not a missing name.
  ASSERT_TRUE(vars.set_existing("obar", Value::null()).ok());
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(vars.holds_object("obar"));
  EXPECT_TRUE(vars.get("obar")->is_null());
  EXPECT_EQ(vars.get_object("obar").status().code(), StatusCode::kInvalidArgument);

  {
    auto routine = vars.private_scope();
    ASSERT_TRUE(vars.declare_private("oLabel").ok());
    ASSERT_TRUE(vars.set_existing("oLabel", fresh()).ok());
    ASSERT_FALSE(watch.expired());
    ASSERT_TRUE(vars.release("olabel").ok());
    EXPECT_TRUE(watch.expired());  // at the release, not at the scope's end

    // Creates the private again after its release, this time leaving it for the closing scope to
    // free.
    ASSERT_TRUE(vars.set_or_create("oLabel", fresh()).ok());
  }
  EXPECT_TRUE(watch.expired());
}

// ---- Saved-variable files -------------------------------------------------------------

using namespace mem_bytes;  // NOLINT(google-build-using-namespace)

// An array with two element records under its own name. The length 4 is needed because the text
// contains zero bytes, at which a string built from the bare pointer would stop. Restore makes no
// variable from it, yet save has to keep it.
std::string array_rec(const std::string& name) {
  return header(name, 'A', 1, 0) + std::string("\x02\0\0\0", 4) + number_rec(name, 1, 10, 0) +
         number_rec(name, 2, 10, 0);
}

// A shared settings file as the family's modules leave it: the PM variables of a
// sibling module (in bytes our writer would not produce) between our CF variables.
struct ControlFile {
  std::string pm_county = text_rec("PMCOUNTY", "Lake");
  std::string pm_rate = [] {
    std::string r = number_rec("PMRATE", 12.375, 12, 3);
    // The altered byte marks the record: if save built it anew from its value, the byte would be
    // lost and the comparison would fail.
    r[25] = 'z';
    return r;
  }();
  std::string pm_long = long_text_rec("PMDEFAULTBINLOCATION", "A-12");
  std::string pm_old = text_rec("PMOLD", "high bit", 'C' | 0x80);
  std::string pm_levels = array_rec("PMLEVELS");
  std::string cf_company = text_rec("CFCOMPANY", "Road Dept");
  std::string cf_next_po = [] {
    std::string r = number_rec("CFNEXTPO", 1041, 8, 0);
    // One of our own records carries the mark too, which shows whether assigning an equal value
    // leaves the stored record alone.
    r[25] = 'z';
    return r;
  }();
  std::string cf_auto = logical_rec("CFAUTO", true);
  std::string cf_last_run = date_rec("CFLASTRUN", kJan1st2000);
  // A date of 0.0 reads back as the empty date.
  std::string cf_never = date_rec("CFNEVER", 0.0);

  // The two families are interleaved on purpose, so a save that grouped or sorted the records
  // would not match.
  std::string bytes() const {
    return pm_county + cf_company + pm_rate + cf_next_po + pm_long + cf_auto + pm_old +
           cf_last_run + pm_levels + cf_never + "\x1A";
  }
};

class VariablesFileTest : public ::testing::Test {
 protected:
  // The folder must exist first; being in memory, it starts empty for each test.
  void SetUp() override { ASSERT_TRUE(env_.create_dir("/d").ok()); }

  void put(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(core::write_file_atomic(env_, path, bytes).ok());
  }
  // On a failed read the test is marked failed and an empty text is returned, so the caller can
  // carry on to its comparison.
  std::string bytes(const std::string& path) {
    auto r = core::read_file(env_, path);
    EXPECT_TRUE(r.ok()) << r.status().to_string();
    return r.ok() ? *r : std::string();
  }
  // Lists the folder so that tests can show a save left no temporary file and no second file under
  // another spelling.
  std::vector<std::string> folder() {
    std::vector<std::string> out;
    auto list = env_.list("/d");
    EXPECT_TRUE(list.ok());
    for (const auto& e : *list) {
      out.push_back(e.name);
    }
    return out;
  }

  core::MemoryEnv env_;
  const std::string path_ = "/d/control.mem";
  ControlFile control_;
};

TEST_F(VariablesFileTest, ControlRoundTripKeepsSiblingRecordsByteForByte) {
  put(path_, control_.bytes());
  Variables vars;
  // The prefix selects names without regard to case; the PM records stay out of the store.
  ASSERT_TRUE(vars.restore(env_, path_, "cf").ok());
  EXPECT_EQ(vars.names(),
            (std::vector<std::string>{"CFAUTO", "CFCOMPANY", "CFLASTRUN", "CFNEVER", "CFNEXTPO"}));
  EXPECT_EQ(vars.get("cfnextpo")->display(), "1041");
  EXPECT_EQ(vars.get("cflastrun")->as_date().dtos(), "20000101");
  EXPECT_TRUE(vars.get("cfnever")->as_date().empty());

  ASSERT_TRUE(vars.set_existing("cfcompany", Value::text("County Garage")).ok());
  // An equal value counts as unchanged, so the record keeps its marked byte in the expected text
  // below.
  ASSERT_TRUE(vars.set_existing("cfnextpo", num(1041)).ok());  // the same value again
  ASSERT_TRUE(vars.set_existing("cfauto", Value::logical(false)).ok());
  ASSERT_TRUE(vars.set_or_create("cfNewOne", num(5)).ok());
  // An object has no form in the file: save passes over it without failing, although its name
  // matches the prefix.
  ASSERT_TRUE(vars.set_or_create("cfBarcode", ObjectRef("Barcode", std::make_shared<int>(1))).ok());
  ASSERT_TRUE(vars.set_or_create("scratch", Value::text("not ours to save")).ok());
  // The store never held the PM variables, so save has to take their records from the file already
  // at this path.
  ASSERT_TRUE(vars.save(env_, path_, "CF").ok());

  // Changed records stay in their old places, untouched ones keep their bytes, and the new
  // variable comes last, in capitals, just before the end byte.
  const std::string expected = control_.pm_county + text_rec("CFCOMPANY", "County Garage") +
                               control_.pm_rate + control_.cf_next_po + control_.pm_long +
                               logical_rec("CFAUTO", false) + control_.pm_old +
                               control_.cf_last_run + control_.pm_levels + control_.cf_never +
                               number_rec("CFNEWONE", 5, 10, 0) + "\x1A";
  EXPECT_EQ(bytes(path_), expected);
  EXPECT_EQ(folder(), std::vector<std::string>{"control.mem"});

  Variables next_run;
  ASSERT_TRUE(next_run.restore(env_, path_).ok());
  EXPECT_EQ(next_run.get("cfcompany")->as_text(), "County Garage");
  EXPECT_FALSE(next_run.get("cfauto")->as_logical());
  EXPECT_EQ(next_run.get("cfnewone")->display(), "5");
  EXPECT_EQ(next_run.get("pmrate")->display(), "12.375");
  EXPECT_EQ(next_run.get("pmdefaultbinlocation")->as_text(), "A-12");
  // The array is still in the file but produces no variable, even when restoring without a prefix.
  EXPECT_FALSE(next_run.exists("pmlevels"));
  EXPECT_FALSE(next_run.exists("cfbarcode"));
}

TEST_F(VariablesFileTest, SavingEverythingRestoredUnchangedRewritesTheSameBytes) {
  put(path_, control_.bytes());
  Variables vars;
  ASSERT_TRUE(vars.restore(env_, path_).ok());
  // An empty prefix covers all names. The array was never loaded, so matching bytes also show that
  // records the store can't represent survive.
  ASSERT_TRUE(vars.save(env_, path_, "").ok());
  EXPECT_EQ(bytes(path_), control_.bytes());
}

TEST_F(VariablesFileTest, RestoreOverwritesPublicsButNotTheirNamesOrHidingPrivates) {
  put(path_, text_rec("CFCOMPANY", "first") + text_rec("CFCOMPANY", "Road Dept") +
                 number_rec("CFNEXTPO", 1041, 8, 0) + "\x1A");
  Variables vars;
  ASSERT_TRUE(vars.declare_public("CfCompany", Value::text("old")).ok());
  ASSERT_TRUE(vars.set_or_create("cfNextPo", ObjectRef("Barcode", std::make_shared<int>(1))).ok());
  {
    // Restore runs inside a routine here but must write to the publics: the private cfnextpo stays
    // "mine", and 1041 appears once the scope closes.
    auto routine = vars.private_scope();
    ASSERT_TRUE(vars.declare_private("cfnextpo", Value::text("mine")).ok());
    ASSERT_TRUE(vars.restore(env_, path_, "Cf").ok());
    EXPECT_EQ(vars.get("cfnextpo")->as_text(), "mine");
    EXPECT_EQ(vars.get("cfcompany")->as_text(), "Road Dept");  // the later record
  }
  EXPECT_EQ(vars.get("cfnextpo")->display(), "1041");  // the object is replaced
  // The file spells the names in capitals; the spelling of the first declaration wins.
  EXPECT_EQ(vars.names(), (std::vector<std::string>{"CfCompany", "cfNextPo"}));
}

TEST_F(VariablesFileTest, RestoreFindsTheFileInAnyCaseAndSaveRewritesThatFile) {
  put("/d/Control.Mem", control_.bytes());
  Variables vars;
  ASSERT_TRUE(vars.restore(env_, "/d/CONTROL.MEM", "cfcompany").ok());
  EXPECT_EQ(vars.names(), std::vector<std::string>{"CFCOMPANY"});
  ASSERT_TRUE(vars.set_existing("cfcompany", Value::text("County Garage")).ok());
  // A third spelling of the path. The folder listing below shows that the existing file was
  // rewritten and no control.mem was added beside it.
  ASSERT_TRUE(vars.save(env_, path_, "cf").ok());
  EXPECT_EQ(folder(), std::vector<std::string>{"Control.Mem"});
  EXPECT_NE(bytes("/d/Control.Mem").find("County Garage"), std::string::npos);
}

TEST_F(VariablesFileTest, FailedRestoreLeavesTheStoreUnchanged) {
  Variables vars;
  ASSERT_TRUE(vars.declare_public("cfcompany", Value::text("kept")).ok());
  EXPECT_EQ(vars.restore(env_, path_).code(), StatusCode::kNotFound);

  // A good record, then a header cut short.
  put(path_, text_rec("CFCOMPANY", "Road Dept") + text_rec("CFNEW", "x").substr(0, 20));
  // The first record is complete and would change cfcompany. That it still reads "kept" shows that
  // nothing is assigned until the whole file has been read.
  const Status s = vars.restore(env_, path_);
  EXPECT_EQ(s.code(), StatusCode::kCorruption) << s.to_string();
  EXPECT_EQ(vars.get("cfcompany")->as_text(), "kept");
  EXPECT_EQ(vars.names(), std::vector<std::string>{"cfcompany"});
}

TEST_F(VariablesFileTest, SaveCreatesAMissingFileWithTheMatchingValuesOnly) {
  Variables vars;
  ASSERT_TRUE(vars.set_or_create("cfCompany", Value::text("Road Dept")).ok());
  ASSERT_TRUE(vars.set_or_create("cfApp", ObjectRef("Application", std::make_shared<App>())).ok());
  ASSERT_TRUE(vars.set_or_create("pmcounty", Value::text("Lake")).ok());
  {
    auto routine = vars.private_scope();
    ASSERT_TRUE(vars.declare_private("cfFilter", Value::text("open")).ok());
    // Saved while the routine is open, so the visible private cfFilter is written along with the
    // public; the object and the PM name are left out.
    ASSERT_TRUE(vars.save(env_, path_, "cf").ok());
  }
  EXPECT_EQ(bytes(path_),
            text_rec("CFCOMPANY", "Road Dept") + text_rec("CFFILTER", "open") + "\x1A");
}

TEST_F(VariablesFileTest, SaveRefusesWithoutTouchingTheFile) {
  Variables vars;
  ASSERT_TRUE(vars.set_or_create("cfcompany", Value::text("County Garage")).ok());

  // A damaged file still holds a sibling's settings: it is not overwritten.
  const std::string damaged = control_.pm_county + header("CFCOMPANY", 'Q', 1, 0) + "\x1A";
  put(path_, damaged);
  // Save reads the existing file before writing and stops at the record type it doesn't know.
  EXPECT_EQ(vars.save(env_, path_, "cf").code(), StatusCode::kCorruption);
  EXPECT_EQ(bytes(path_), damaged);

  // A value no saved-variable file can hold, named in the message.
  put(path_, control_.bytes());
  ASSERT_TRUE(vars.set_or_create("cfNothing", Value::null()).ok());
  // One value that can't be stored stops the whole save: the changed cfcompany isn't written
  // either, and the message names the variable as it would stand in the file, in capitals.
  const Status s = vars.save(env_, path_, "cf");
  EXPECT_EQ(s.code(), StatusCode::kInvalidArgument);
  EXPECT_NE(s.message().find("CFNOTHING"), std::string::npos) << s.message();
  EXPECT_EQ(bytes(path_), control_.bytes());
  EXPECT_EQ(folder(), std::vector<std::string>{"control.mem"});
}

TEST_F(VariablesFileTest, EveryFailingWriteOfASaveLeavesTheOldFile) {
  put(path_, control_.bytes());
  Variables vars;
  ASSERT_TRUE(vars.restore(env_, path_, "cf").ok());
  ASSERT_TRUE(vars.set_existing("cfcompany", Value::text("County Garage")).ok());

  // Wraps the same in-memory files, so what a save does through faulty can be checked directly in
  // env_.
  core::FaultEnv faulty(&env_);
  faulty.reset();
  // A trial save without faults, to learn how many changing file operations one save makes and
  // what the finished file looks like.
  ASSERT_TRUE(vars.save(faulty, path_, "cf").ok());
  const int mutations = faulty.mutation_count();
  ASSERT_GT(mutations, 0);
  const std::string saved = bytes(path_);

  for (int i = 1; i <= mutations; ++i) {
    SCOPED_TRACE("failing mutation " + std::to_string(i));
    // Puts the old content back through env_ and not through faulty, so this write is neither
    // counted nor made to fail.
    put(path_, control_.bytes());
    faulty.fail_at(i);
    EXPECT_FALSE(vars.save(faulty, path_, "cf").ok());
    // Confirms that the save failed because of the planted fault and not for some other reason.
    EXPECT_TRUE(faulty.fired());
    EXPECT_EQ(bytes(path_), control_.bytes());
    EXPECT_EQ(folder(), std::vector<std::string>{"control.mem"});
  }
  // Positions count from 1, so 0 plants no fault. The same store then saves the same bytes as the
  // trial, which shows that the failed saves did not disturb its values.
  faulty.fail_at(0);
  ASSERT_TRUE(vars.save(faulty, path_, "cf").ok());
  EXPECT_EQ(bytes(path_), saved);
}

}  // namespace
