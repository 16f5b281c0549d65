// The action queue: timing, overwrite rule, priorities, the queue file.
#include <gtest/gtest.h>
#include "engine/core/files.h"
#include "engine/core/serialize.h"
#include "mods/duroruze/duroruze/tests/fixture.h"

using namespace sparvel;
using circuittest::World;

namespace {

// "mark" logs "mark X,Y,Z P1" where P1 is the first parameter (a text) or "-".
tv::PackageDef queue_package() {
    // The package depends on "duroruze", so the core and its queue are loaded before these
    // functions are added.
    return tv::testing::test_package("queuetest", [](tv::Server& s) {
        queue::add_function(s, "mark", [](tv::Server& s, tv::Pos p, std::vector<tv::Value>& params) {
            // An empty parameter list is tested first because params[0] would be out of bounds.
            // The log line holds just x of the position, so tests that need to tell records apart
            // give them different x values.
            std::string tag = params.empty() ? "-" : params[0].string_or("-");
            s.state<circuittest::ProbeLog>().lines.push_back("mark " + std::to_string(p.x) + " " + tag);
        });
        // Queues an "activate"-like mark with the same check as a due record.
        queue::add_function(s, "overwriter", [](tv::Server& s, tv::Pos p, std::vector<tv::Value>&) {
            // Priority 1 and time 0 make this record due at once, yet it is added while a step is
            // running. Its position and check can equal those of a record still due in that step,
            // which is what AddedDuringAStepWaitsAndCannotRemoveADueRecord sets up.
            queue::add_action(s, p, "mark", {"late"}, 0, tv::Value("check"), 1);
        });
    }, {"duroruze"});
}

// Turns a queue into short texts that compare in one go: the function name, then a colon and the
// first parameter if there is one. A first parameter that is not a text shows as "?", so a
// receptor record with a rule table still gives an entry.
std::vector<std::string> tags(const std::vector<Action>& list) {
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(a.func + (a.params.empty() ? "" : ":" + a.params[0].string_or("?")));
    return out;
}

// Gives a rule in the table form used as an overwrite check. Without a name the table has no name
// entry to compare, which is what makes an unnamed rule match a named one.
tv::Value rulev(int x, int y, int z, const char* name = nullptr) {
    Rule r(x, y, z);
    if (name) r.name = name;
    return to_value(r);
}

}  // namespace

TEST(Queue, IdleForTheFirstFourSeconds) {
    World w({queue_package()});
    auto& s = w.s();
    queue::add_action(s, {1, 0, 0}, "mark", {"now"});
    queue::add_action(s, {2, 0, 0}, "mark", {"later"}, 1);
    // A step is 0.1 s, so 39 steps end at 3.9 s, one short of the idle time. The record without a
    // wait must still be pending here, and it runs on the 40th step.
    w.steps(39);
    EXPECT_TRUE(w.probe().empty());
    EXPECT_EQ(w.queue().at(1).time, 1);   // no countdown while idle
    w.steps(1);
    EXPECT_EQ(w.probe(), (std::vector<std::string>{"mark 1 now"}));
    // The 1 s wait counts down from the 40th step: ten steps bring it to 0, the next runs it.
    w.steps(9);
    EXPECT_EQ(w.probe().size(), 1u);
    w.steps(1);
    EXPECT_EQ(w.probe().size(), 2u);
}

TEST(Queue, CountdownNeverRunsOnTheStepThatReachesZero) {
    struct Case { double time; int steps_before_run; };
    // A wait is counted down first and the record runs on the step after it reaches zero. 0.3
    // takes three steps to count down and runs on the 4th, and 1 takes ten and runs on the 11th.
    // Zero and the negative wait are due already, so they run on the first step.
    for (auto c : {Case{0, 1}, Case{0.1, 2}, Case{0.3, 4}, Case{1, 11}, Case{-2, 1}}) {
        World w({queue_package()});
        w.idle();
        queue::add_action(w.s(), {0, 0, 0}, "mark", {"x"}, c.time);
        // Stopping one step early shows that the record does not run too soon; the single step
        // after it shows that it does not run too late.
        w.steps(c.steps_before_run - 1);
        EXPECT_TRUE(w.probe().empty()) << c.time;
        w.steps(1);
        EXPECT_EQ(w.probe().size(), 1u) << c.time;
    }
}

TEST(Queue, PriorityOrderWithFirstComeTies) {
    World w({queue_package()});
    auto& s = w.s();
    w.idle();
    // Higher priority runs first whatever the order of adding, and equal priorities keep that
    // order. "one-a" is added without a priority and ties with the explicit 1 of "one-b", so the
    // default is 1. The 1/3 falls between 0.5 and 0.
    queue::add_action(s, {1, 0, 0}, "mark", {"half-a"}, 0, std::nullopt, 0.5);
    queue::add_action(s, {2, 0, 0}, "mark", {"zero"}, 0, std::nullopt, 0);
    queue::add_action(s, {3, 0, 0}, "mark", {"one-a"});
    queue::add_action(s, {4, 0, 0}, "mark", {"half-b"}, 0, std::nullopt, 0.5);
    queue::add_action(s, {5, 0, 0}, "mark", {"one-b"}, 0, std::nullopt, 1);
    queue::add_action(s, {6, 0, 0}, "mark", {"third"}, 0, std::nullopt, 1.0 / 3);
    w.steps(1);
    EXPECT_EQ(w.probe(), (std::vector<std::string>{"mark 3 one-a", "mark 5 one-b", "mark 1 half-a", "mark 4 half-b",
                                                   "mark 6 third", "mark 2 zero"}));
}

TEST(Queue, OverwriteRule) {
    struct Pending { tv::Pos pos; const char* tag; std::optional<tv::Value> check; };
    // A new record removes a pending one when the positions are equal and the new check matches
    // the pending check. The match is one-sided, as in cmpAny with the new check first: what the
    // new check holds must be in the pending one, while extra entries there, such as a name, are
    // ignored.
    struct Case {
        const char* what;
        std::vector<Pending> pending;
        tv::Pos pos;
        std::optional<tv::Value> check;
        std::vector<std::string> left;   // tags, the new record last
    };
    tv::Value rules = to_value(rules::default_());
    // In the empty table case the new check {} does not match the value true, so "t" stays. It
    // matches the table of "r1", which is removed, and the search ends there, so "r2" stays
    // although it would match too.
    const Case cases[] = {
        {"true replaces true", {{{0, 0, 0}, "turnon", tv::Value(true)}}, {0, 0, 0}, tv::Value(true), {"mark:new"}},
        {"other position stays", {{{1, 0, 0}, "turnon", tv::Value(true)}}, {0, 0, 0}, tv::Value(true), {"mark:turnon", "mark:new"}},
        {"equal rule sets", {{{0, 0, 0}, "on", rules}}, {0, 0, 0}, rules, {"mark:new"}},
        {"no check replaces nothing", {{{0, 0, 0}, "on", rules}}, {0, 0, 0}, std::nullopt, {"mark:on", "mark:new"}},
        {"no pending check is never replaced", {{{0, 0, 0}, "on", std::nullopt}}, {0, 0, 0}, rules, {"mark:on", "mark:new"}},
        {"unnamed matches named", {{{0, 0, 0}, "a", rulev(1, 0, 0, "A")}}, {0, 0, 0}, rulev(1, 0, 0), {"mark:new"}},
        {"named does not match unnamed", {{{0, 0, 0}, "a", rulev(1, 0, 0)}}, {0, 0, 0}, rulev(1, 0, 0, "A"), {"mark:a", "mark:new"}},
        {"empty table matches the first table",
         {{{0, 0, 0}, "t", tv::Value(true)}, {{0, 0, 0}, "r1", rulev(1, 0, 0)}, {{0, 0, 0}, "r2", rulev(0, 0, 1)}},
         {0, 0, 0}, tv::make_table(), {"mark:t", "mark:r2", "mark:new"}},
        {"only the first match goes",
         {{{0, 0, 0}, "a", rulev(1, 0, 0, "A")}, {{0, 0, 0}, "b", rulev(1, 0, 0, "B")}}, {0, 0, 0}, rulev(1, 0, 0),
         {"mark:b", "mark:new"}},
        {"different rule stays", {{{0, 0, 0}, "a", rulev(1, 0, 0)}}, {0, 0, 0}, rulev(-1, 0, 0), {"mark:a", "mark:new"}},
    };
    for (const auto& c : cases) {
        World w({queue_package()});
        // All records share the function, time and default priority, so position and check alone
        // decide the result. No step is run, so the queue still holds whatever was not
        // overwritten.
        for (const auto& p : c.pending) queue::add_action(w.s(), p.pos, "mark", {p.tag}, 0, p.check);
        queue::add_action(w.s(), c.pos, "mark", {"new"}, 0, c.check);
        EXPECT_EQ(tags(w.queue()), c.left) << c.what;
    }
}

TEST(Queue, ReceptorEntriesOverwriteByRules) {
    World w({queue_package()});
    auto& s = w.s();
    RuleSet lever = rules::buttonlike_get(tv::Node("x", 1));
    // The lever's rules serve as the overwrite check of both calls. The on record is replaced by
    // the off record although their functions differ, so the function name plays no part in the
    // overwrite rule.
    receptor_on(s, {0, 0, 0}, lever);
    receptor_off(s, {0, 0, 0}, lever);
    EXPECT_EQ(tags(w.queue()).size(), 1u);
    EXPECT_EQ(w.queue()[0].func, "receptor_off");
    // Without rules there is no check, so the off record cannot replace the on record. Both stay,
    // which makes three with the lever's record.
    receptor_on(s, {5, 0, 0});
    receptor_off(s, {5, 0, 0});
    ASSERT_EQ(w.queue().size(), 3u);
    EXPECT_EQ(w.queue()[1].func, "receptor_on");
    EXPECT_FALSE(w.queue()[1].owcheck.has_value());
    // The missing rules still take up the first parameter as nil, so the receiving function finds
    // its parameters at the usual places.
    EXPECT_TRUE(w.queue()[1].params.at(0).is_nil());
}

TEST(Queue, AddedDuringAStepWaitsAndCannotRemoveADueRecord) {
    World w({queue_package()});
    auto& s = w.s();
    w.idle();
    // Priority 1 puts the overwriter ahead of "change" in the same step. It then adds a "mark"
    // with the same position and check as "change", which is already due. "change" must run all
    // the same, and "late" has to wait for the next step.
    queue::add_action(s, {0, 0, 0}, "overwriter", {}, 0, std::nullopt, 1);
    queue::add_action(s, {0, 0, 0}, "mark", {"change"}, 0, tv::Value("check"), 0.5);
    w.steps(1);
    EXPECT_EQ(w.probe(), (std::vector<std::string>{"mark 0 change"}));
    w.steps(1);
    EXPECT_EQ(w.probe(), (std::vector<std::string>{"mark 0 change", "mark 0 late"}));
}

TEST(Queue, RecordsAreCopies) {
    World w({queue_package()});
    std::vector<tv::Value> params{to_value(rules::flat())};
    tv::Value check = to_value(rules::flat());
    queue::add_action(w.s(), {0, 0, 0}, "mark", params, 0, check);
    // Emptying the caller's tables after the call must not reach the queued record. If the queue
    // shared them, both sizes below would be 0 instead of the four rules of the flat set.
    params[0].as_table().list.clear();
    check.as_table().list.clear();
    EXPECT_EQ(w.queue()[0].params[0].as_table().list.size(), 4u);
    EXPECT_EQ(w.queue()[0].owcheck->as_table().list.size(), 4u);
}

TEST(Queue, UnregisteredFunctionIsDroppedWithOneLogLine) {
    World w({queue_package()});
    auto& s = w.s();
    w.idle();
    // The default priority 1 runs this record before "mark" at 0.5, so the test also shows that a
    // missing function does not stop the rest of the step.
    queue::add_action(s, {7, 0, 0}, "lc_interrupt", {"id"});
    queue::add_action(s, {8, 0, 0}, "mark", {"after"}, 0, std::nullopt, 0.5);
    // Earlier output is cleared so that the count below covers this step alone.
    w.world().clear_output();
    w.steps(1);
    EXPECT_EQ(w.probe(), (std::vector<std::string>{"mark 8 after"}));
    int lines = 0;
    for (const auto& l : w.world().output())
        if (l.find("lc_interrupt") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(w.queue().empty());
}

TEST(Queue, FileRoundTripThroughARestart) {
    World w({queue_package()});
    auto& s = w.s();
    RuleSet cross = RuleSet::nested({{{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 1, "B"}, {0, 0, -1}}});
    // This record mixes what is easy to lose in a file: a nested rule set with a named rule, a nil
    // in the middle of the parameters, negative coordinates and a fractional time and priority.
    // The nil must keep its place, or the 4 after it would move up.
    queue::add_action(s, {1, -2, 3}, "mark", {"a", to_value(cross), tv::Value(), tv::Value(4)}, 0.7, to_value(cross), 0.25);
    queue::add_action(s, {-100, 5, 7}, "lc_interrupt", {"x"}, 12.5, tv::Value("int1"), 1);
    queue::add_action(s, {0, 0, 0}, "cooldown", {}, 1, std::nullopt, 0);
    // Three steps are well inside the idle time, so no record runs and no wait shrinks before the
    // copy is taken.
    w.steps(3);
    auto before = w.queue();
    ASSERT_EQ(before.size(), 3u);
    ASSERT_TRUE(w.world().restart());
    auto after = get_queue(w.s()).actions();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].pos, before[i].pos);
        EXPECT_EQ(after[i].func, before[i].func);
        EXPECT_EQ(after[i].params, before[i].params);
        EXPECT_EQ(after[i].time, before[i].time);
        // Presence is compared first because a missing check is different from a nil one, and the
        // values can be read only when there is a check.
        EXPECT_EQ(after[i].owcheck.has_value(), before[i].owcheck.has_value());
        if (after[i].owcheck) {
            EXPECT_EQ(*after[i].owcheck, *before[i].owcheck);
        }
        EXPECT_EQ(after[i].priority, before[i].priority);
    }
    auto rs = ruleset_from_value(after[0].params[1]);
    ASSERT_TRUE(rs);
    EXPECT_EQ(*rs, cross);
    EXPECT_TRUE(after[0].params[2].is_nil());
    // The file is not emptied after reading, and the restored records wait for the idle time again.
    EXPECT_TRUE(tv::file_exists(queue::file_path(w.s())));
    // Without a new idle wait the "mark" record with 0.7 s left would run on the 8th step. After
    // 39 steps it must still be waiting.
    w.steps(39);
    EXPECT_TRUE(w.probe().empty());
}

TEST(Queue, HostileFilesKeepOnlyValidRecords) {
    // Takes each field as a plain value so that a case can put a wrong type in one field and leave
    // the others valid. No overwrite check is written, and the kept records show that it may be
    // absent.
    auto rec = [](tv::Value pos, tv::Value func, tv::Value params, tv::Value time, tv::Value priority) {
        tv::Table t;
        t["pos"] = pos;
        t["func"] = func;
        t["params"] = params;
        t["time"] = time;
        t["priority"] = priority;
        return tv::Value(std::move(t));
    };
    auto pos = [](tv::Value x, tv::Value y, tv::Value z) {
        tv::Table t;
        t["x"] = x;
        t["y"] = y;
        t["z"] = z;
        return tv::Value(std::move(t));
    };
    tv::Value good_pos = pos(1, 2, 3);
    tv::Table list;
    list.push(rec(good_pos, "mark", tv::make_table(), 0, 1));                 // kept
    list.push(rec(pos(0.5, 0, 0), "mark", tv::make_table(), 0, 1));           // fractional
    // 1e20 is a whole number, so the test for fractions alone would let it through, but it does
    // not fit an integer coordinate.
    list.push(rec(pos(1e20, 0, 0), "mark", tv::make_table(), 0, 1));          // out of range
    list.push(rec(pos("a", 0, 0), "mark", tv::make_table(), 0, 1));
    list.push(rec(tv::Value(), "mark", tv::make_table(), 0, 1));              // no position
    list.push(rec(good_pos, 5, tv::make_table(), 0, 1));                      // function not a name
    list.push(rec(good_pos, "", tv::make_table(), 0, 1));
    list.push(rec(good_pos, "mark", "params", 0, 1));
    list.push(rec(good_pos, "mark", tv::make_table(), "soon", 1));
    list.push(rec(good_pos, "mark", tv::make_table(), 0, "high"));
    list.push(tv::Value("not a record"));
    list.push(rec(pos(-4, 5, -6), "receptor_on", tv::make_table(), 2, 0.5));  // kept
    // The list goes through the real serializer, so the records are refused for their content and
    // not for broken syntax. Of the twelve entries the first and the last survive, in their order.
    auto mixed = tv::serialize(tv::Value(std::move(list)));
    ASSERT_TRUE(mixed.ok());
    auto kept = queue::from_text(*mixed);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].pos, (tv::Pos{1, 2, 3}));
    EXPECT_EQ(kept[1].func, "receptor_on");
    EXPECT_EQ(kept[1].time, 2);
    EXPECT_EQ(kept[1].priority, 0.5);
    // These texts are broken, hold a call, or hold a single value instead of a list. The last one
    // parses, but its record has a position without y and z and no function. Each must give an
    // empty list without an exception.
    for (const char* text : {"", "   ", "{{{", "return os.execute('touch /tmp/x')", "5", "\"text\"", "nil", "true",
                             "{x = }", "\x01\x02\xff", "return {", "return {{pos = {x = 1}}}"}) {
        EXPECT_TRUE(queue::from_text(text).empty()) << text;
    }
}

TEST(Queue, HostileFileAtStartGivesAnEmptyQueueAndRunsNothing) {
    // A package loaded after the core overwrites the file after the core wrote it.
    std::string* hostile = new std::string;
    // Declared before the world, so it is destroyed after it. The save hook holds the raw pointer
    // and may still run while the world is closing.
    std::unique_ptr<std::string> own(hostile);
    World w({queue_package(), tv::testing::test_package("spoiler", [hostile](tv::Server& s) {
        s.register_on_save([hostile](tv::Server& s) { return tv::write_file_atomic(queue::file_path(s), *hostile); });
    }, {"duroruze"})});
    for (std::string text : {std::string("return {{pos=os.exit()}}"), std::string("{{{{"), std::string()}) {
        *hostile = text;
        // A real record is queued before each restart, so an empty queue afterwards shows that the
        // overwritten file was read and not the core's own.
        queue::add_action(w.s(), {0, 0, 0}, "mark", {"x"});
        ASSERT_TRUE(w.world().restart());
        EXPECT_TRUE(get_queue(w.s()).actions().empty()) << text;
        // 45 steps go past the 40 of the idle time, so a "mark" that had survived would have run
        // by now.
        w.steps(45);
        EXPECT_TRUE(w.probe().empty());
    }
}

TEST(Queue, JunkParametersDoNothing) {
    World w({queue_package()});
    auto& s = w.s();
    w.set({1, 0, 0}, "circuittest:wire_off");
    w.set({0, 0, 0}, "circuittest:source_on");
    w.idle();
    // Both parameters are texts, where these functions expect rules and a depth. They sit on the
    // source beside an unlit wire, so a call that took them as valid could be seen on the wire.
    for (const char* fn : {"receptor_on", "receptor_off", "turnon", "turnoff", "activate", "deactivate", "change"})
        queue::add_action(s, {0, 0, 0}, fn, {"junk", "more"});
    // The first step runs the seven records and the second runs anything they might have queued.
    w.steps(2);
    EXPECT_EQ(w.name({1, 0, 0}), "circuittest:wire_off");
}

TEST(Queue, OrderSurvivesManyOverwrites) {
    World w({queue_package()});
    auto& s = w.s();
    w.idle();
    // Each position's record is replaced three times; the holes are dropped on the way.
    for (int round = 0; round < 4; ++round)
        for (int x = 0; x < 100; ++x) {
            // The direction changes with each round, so the last round, 3, adds from x = 99 down
            // to 0. Since a replaced record goes to the end, the final order must be that of the
            // last round: index 0 holds x = 99 and index 99 holds x = 0.
            int px = round % 2 ? 99 - x : x;
            // The 5 s wait keeps all records pending through the single step below.
            queue::add_action(s, {px, 0, 0}, "mark", {std::to_string(round)}, 5, tv::Value(true), 1);
        }
    w.steps(1);
    auto q = w.queue();
    ASSERT_EQ(q.size(), 100u);
    for (int x = 0; x < 100; ++x) {
        EXPECT_EQ(q[size_t(x)].pos.x, 99 - x);
        EXPECT_EQ(q[size_t(x)].params[0].as_string(), "3");
    }
    // The index still finds them after the holes are gone.
    queue::add_action(s, {42, 0, 0}, "mark", {"again"}, 0, tv::Value(true), 1);
    EXPECT_EQ(w.queue().size(), 100u);
    EXPECT_EQ(w.queue().back().params[0].as_string(), "again");
    // 401 records were added and 100 are live. Fewer than 300 slots shows that the holes left by
    // overwrites are removed and do not pile up.
    EXPECT_LT(get_queue(s).slots.size(), 300u);
}

namespace {

TEST(Queue, WrittenAtEverySavePointAndAFailedWriteFailsTheFinalSave) {
    World w({queue_package()});
    w.idle();
    // The long wait keeps the record pending while the world runs, so it is still there to be
    // written.
    queue::add_action(w.s(), {4, 0, 0}, "mark", {"kept"}, 100);
    w.world().run("step 6");  // a periodic save point writes the queue with the blocks
    auto text = tv::read_file(queue::file_path(w.s()));
    ASSERT_TRUE(text);
    EXPECT_EQ(queue::from_text(*text).size(), 1u);

    // Just the path of the queue file gets an error text, so the failed save can be put down to
    // the queue alone.
    tv::set_write_fault([](const std::string& path) {
        return path.find("sparvel_actionqueue") != std::string::npos ? "No space left on device" : "";
    });
    std::string path = queue::file_path(w.s());
    EXPECT_FALSE(w.world().console().shutdown());
    // The fault is a global setting and would carry over into later tests if it were left in
    // place.
    tv::set_write_fault(nullptr);
    EXPECT_TRUE(w.world().has_line("log: error: duroruze: could not write " + path + ": No space left on device"));
    bool named = false;
    for (const auto& l : w.world().lines_with("error: the final save failed: "))
        named = named || l.find("a package could not write its files") != std::string::npos;
    EXPECT_TRUE(named);
}

}  // namespace
