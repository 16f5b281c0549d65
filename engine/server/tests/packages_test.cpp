/*
 * Checks how packages are chosen, put in load order and started. The first tests call
 * order_packages and choose_packages directly on hand-made definitions and compare the resulting
 * names as one string. The loading tests start a TestWorld with packages whose init writes to
 * LoadLog, a per-server state object, so the load order and what an init could see are read back
 * from the server afterwards. The remaining tests start, stop and restart servers to show which
 * state, settings and world values carry over, and that a refused start reports its error.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include "engine/server/package_order.h"
#include "fixture.h"

using namespace tv;
using namespace spine_fixture;

namespace {

// Builds a definition without an init; tests that need one assign it to the returned value.
PackageDef pkg(std::string name, std::vector<std::string> depends = {}, std::vector<std::string> optional = {}) {
    PackageDef p;
    p.name = std::move(name);
    p.depends = std::move(depends);
    p.optional_depends = std::move(optional);
    return p;
}

// Joins the names with single spaces, so that a whole load order can be compared as one string
// such as "b c a".
std::string names(const std::vector<const PackageDef*>& order) {
    std::string out;
    for (auto* p : order) out += (out.empty() ? "" : " ") + p->name;
    return out;
}

struct OrderCase {
    const char* what;
    std::vector<PackageDef> catalogue;
    std::string order;   // expected, when no error
    std::string error;   // expected error text, when refused
};

TEST(PackageOrder, Table) {
    const OrderCase cases[] = {
        {"no depends keeps catalogue order", {pkg("a"), pkg("b"), pkg("c")}, "a b c", ""},
        {"a depend moves later", {pkg("a", {"c"}), pkg("b"), pkg("c")}, "b c a", ""},
        {"chain", {pkg("a", {"b"}), pkg("b", {"c"}), pkg("c")}, "c b a", ""},
        {"present optional depend loads first", {pkg("a", {}, {"b"}), pkg("b")}, "b a", ""},
        {"absent optional depend is ignored", {pkg("a", {}, {"zz"}), pkg("b")}, "a b", ""},
        {"stable among ready ones", {pkg("x", {"base"}), pkg("y"), pkg("base"), pkg("z", {"base"})}, "y base x z", ""},
        {"missing hard depend", {pkg("a", {"gone"}), pkg("b")}, "", "package 'a' depends on 'gone', which is missing"},
        {"cycle", {pkg("a", {"b"}), pkg("b", {"a"}), pkg("c")}, "", "packages depend on each other in a cycle: a, b"},
        {"optional cycle", {pkg("a", {}, {"b"}), pkg("b", {}, {"a"})}, "", "packages depend on each other in a cycle: a, b"},
        {"self depend", {pkg("a", {"a"})}, "", "packages depend on each other in a cycle: a"},
    };
    for (const auto& c : cases) {
        std::vector<const PackageDef*> chosen;
        for (const auto& p : c.catalogue) chosen.push_back(&p);
        // In the row "stable among ready ones", x waits for base, so y and base are placed first;
        // then x and z are both ready and keep their catalogue order, which gives y base x z.
        auto r = order_packages(chosen);
        if (c.error.empty()) {
            // This has to be an ASSERT because the next line dereferences r, which holds no order
            // after an error.
            ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
            EXPECT_EQ(names(*r), c.order) << c.what;
        } else {
            ASSERT_FALSE(r.ok()) << c.what;
            EXPECT_EQ(r.error(), c.error) << c.what;
        }
    }
}

TEST(PackageChoice, WorldListOrEverythingButAbsentWorldPackages) {
    std::string dir = std::filesystem::temp_directory_path() / "terravox-choice-test";
    // A failed ASSERT below leaves the test before its final remove_all, so a folder left by an
    // earlier run is cleared first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(std::filesystem::path(dir) / "worldmods" / "here");
    PackageDef here = pkg("here"), away = pkg("away");
    // The flags must be set before cat is built, as cat holds copies. Of the two world packages,
    // here has a folder under worldmods and away has none.
    here.world_package = away.world_package = true;
    std::vector<PackageDef> cat = {pkg("a"), here, away, pkg("b")};
    EXPECT_EQ(names(*choose_packages(cat, std::nullopt, dir)), "a here b");
    // The result follows the catalogue, not the list, and a world package that is named outright
    // is chosen even without its folder.
    EXPECT_EQ(names(*choose_packages(cat, std::vector<std::string>{"b", "away"}, dir)), "away b");
    auto bad = choose_packages(cat, std::vector<std::string>{"a", "ghost"}, dir);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "the world enables package 'ghost', which this server does not have");
    std::filesystem::remove_all(dir);
}

// Each init records the order and what it could see while loading.
struct LoadLog { std::vector<std::string> lines; };

PackageDef recording(std::string name, std::vector<std::string> depends, std::vector<std::string> optional = {}) {
    // name is copied, not moved, because the init below captures it as well.
    PackageDef p = pkg(name, std::move(depends), std::move(optional));
    p.init = [name](Server& s) {
        s.state<LoadLog>().lines.push_back(name + " current=" + s.current_package() + " has_b=" + (s.has_package("b") ? "1" : "0"));
        NodeDef d;
        d.name = name + ":thing";
        s.registry().register_node(d);
    };
    return p;
}

TEST(PackageLoading, RunsEachInitOnceInDependencyOrder) {
    // a waits for its optional b and c waits for a, so the catalogue a, c, b loads as b, a, c. b
    // already counts as present during its own init.
    tv::testing::TestWorld w({recording("a", {}, {"b"}), recording("c", {"a"}), recording("b", {})}, {}, quiet_world());
    ASSERT_TRUE(w.started()) << w.server().error();
    std::vector<std::string> want = {"b current=b has_b=1", "a current=a has_b=1", "c current=c has_b=1"};
    EXPECT_EQ(w.server().state<LoadLog>().lines, want);
    EXPECT_EQ(w.server().package_names(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(w.server().registry().frozen());
    EXPECT_EQ(w.server().current_package(), "");
}

TEST(PackageLoading, WorldChoosesPackages) {
    tv::testing::TestWorld w({recording("a", {}), recording("b", {}), recording("c", {})}, {"c", "a"}, quiet_world());
    ASSERT_TRUE(w.started()) << w.server().error();
    EXPECT_EQ(w.server().package_names(), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(w.server().has_package("b"));
    // The missing node shows that b's init did not run, not merely that b is left out of the
    // names.
    EXPECT_EQ(w.server().registry().node("b:thing"), nullptr);
}

// One start that must fail. An empty enabled list leaves the whole catalogue chosen, and error is
// the beginning of the expected text, not necessarily all of it.
struct RefusedStart {
    const char* what;
    std::vector<PackageDef> catalogue;
    std::vector<std::string> enabled;
    std::string error;
};

TEST(PackageLoading, RefusedStarts) {
    PackageDef thrower = pkg("t");
    thrower.init = [](Server& s) {
        NodeDef d;
        d.name = "other:thing";  // not its own prefix: the registry refuses it
        s.registry().register_node(d);
    };
    const RefusedStart cases[] = {
        {"missing dependency", {recording("a", {"b"})}, {}, "package 'a' depends on 'b', which is missing"},
        {"dependency not enabled", {recording("a", {"b"}), recording("b", {})}, {"a"}, "package 'a' depends on 'b', which is missing"},
        {"cycle", {recording("a", {"b"}), recording("b", {"a"})}, {}, "packages depend on each other in a cycle: a, b"},
        {"init that throws", {thrower}, {}, "package 't' failed to load: "},
    };
    for (const auto& c : cases) {
        tv::testing::TestWorld w(c.catalogue, c.enabled, quiet_world());
        EXPECT_FALSE(w.started()) << c.what;
        EXPECT_FALSE(w.server().running()) << c.what;
        // Just the beginning is compared, because the row with the throwing init leaves out the
        // text that follows its colon.
        EXPECT_EQ(w.server().error().substr(0, c.error.size()), c.error) << c.what;
        EXPECT_TRUE(w.has_line("error: " + w.server().error())) << c.what;
        // Lines on a server that did not start are refused, not run.
        EXPECT_EQ(w.run("get 0 0 0"), std::vector<std::string>{"error: the server is not running"}) << c.what;
    }
}

TEST(PackageLoading, ServersOneAfterAnotherShareNothing) {
    struct Counter { int n = 0; };
    PackageDef p = pkg("counter");
    p.init = [](Server& s) {
        s.state<Counter>().n++;
        s.register_globalstep([](Server& s, double) { s.state<Counter>().n += 10; });
        NodeDef d;
        d.name = "counter:block";
        s.registry().register_node(d);
    };
    for (int round = 0; round < 2; ++round) {
        tv::testing::TestWorld w({p}, {}, quiet_world());
        ASSERT_TRUE(w.started());
        w.server().step(0.1);
        // The init adds 1 and the single step adds 10. State carried over from the first round
        // would make the second round reach at least 22.
        EXPECT_EQ(w.server().state<Counter>().n, 11) << "round " << round;
        EXPECT_EQ(w.server().in->sched->globalsteps.size(), 1u);
    }
    // And within one console, restarting gives a fresh server too.
    tv::testing::TestWorld w({p}, {}, quiet_world());
    // Brings the first server's counter to 11, so that a restart that kept it would show up in the
    // final count.
    w.server().step(0.1);
    ASSERT_TRUE(w.restart());
    w.server().step(0.1);
    EXPECT_EQ(w.server().state<Counter>().n, 11);
}

TEST(WorldStart, NewWorldTakesSeedAndGenerator) {
    tv::testing::TestWorld w({}, {}, {{"seed", "1234567"}, {"mg_name", "flat"}, {"some_setting", "x"}});
    ASSERT_TRUE(w.started()) << w.server().error();
    EXPECT_EQ(w.server().seed(), 1234567u);
    EXPECT_EQ(w.server().mapgen_name(), "flat");
    EXPECT_EQ(w.server().settings().get_or("some_setting", ""), "x");
    // The world keeps them: a restart without the pairs reads them back from world.mt.
    ServerConfig again;
    again.world_dir = w.dir();
    again.sink = [](const std::string&, const std::string&) {};
    // The first server lets go of the folder before a second one opens it.
    w.server().shutdown();
    Server s(again);
    ASSERT_TRUE(s.start()) << s.error();
    EXPECT_EQ(s.seed(), 1234567u);
    EXPECT_EQ(s.mapgen_name(), "flat");
    // Unlike the seed and the generator, an ordinary setting given at start applies to that run
    // and is not stored with the world.
    EXPECT_FALSE(s.settings().has("some_setting"));
}

TEST(WorldStart, BadSeedIsRefused) {
    tv::testing::TestWorld w({}, {}, {{"seed", "twelve"}});
    EXPECT_FALSE(w.started());
    EXPECT_EQ(w.server().error(), "seed must be a whole number, not 'twelve'");
}

}  // namespace
