// Creatures are stored with their block: they come back after an unload and a restart.
#include "mods/creatures/tests/fixture.h"

namespace {

using namespace creatures_test;
using creatures::mob_of;

// The armor group of 200 doubles the punch of 1, so the lamb must come back with 3 hp and not a
// full count. The brute's 7 is set directly and checks the same path without armor.
TEST(MobSave, ComesBackAfterRestartWithItsState) {
    auto w = mob_world();
    tv::Entity* lamb = add(*w, "mobtest:lamb", {2, 0.51, 3});
    tv::Entity* brute = add(*w, "mobtest:brute", {-3, 1.5, 2});
    w->run("join alice\ntp alice 1 1 1\nrightclickobj alice " + std::to_string(lamb->id()));
    tv::ToolCapabilities hit;
    hit.damage_groups = {{"fleshy", 1}};
    w->server().punch_object(*lamb, nullptr, 10, hit, {0, 0, 1});  // 2 through its armor of 200
    w->server().set_hp(*brute, 7);
    w->run("time 0\nstep 0.2");
    // Read after the last step, because the lamb may move while the world runs; the position
    // before the step could differ from the stored one.
    tv::Vec3 lamb_at = lamb->pos();
    ASSERT_TRUE(w->restart());
    w->run("join keeper");
    // The entities are looked up again after the restart, since the pointers from before it belong
    // to the old run.
    auto lambs = all_of(*w, "mobtest:lamb");
    auto brutes = all_of(*w, "mobtest:brute");
    ASSERT_EQ(lambs.size(), 1u);
    ASSERT_EQ(brutes.size(), 1u);
    EXPECT_EQ(lambs[0]->hp(), 3);
    EXPECT_EQ(brutes[0]->hp(), 7);
    EXPECT_LT(tv::distance(lambs[0]->pos(), lamb_at), 0.01);
    creatures::Mob* mob = mob_of(lambs[0]);
    ASSERT_NE(mob, nullptr);
    EXPECT_EQ(mob->name, "mobtest:lamb");
    EXPECT_EQ(mob->object, lambs[0]);
    EXPECT_EQ(mob->number("clicks"), 1);
    EXPECT_TRUE(mob->flag("tamed"));
    // The right click changed the lamb's texture, so the shorn one must return with the saved
    // state, while the untouched brute keeps its own.
    EXPECT_EQ(lambs[0]->properties().textures, std::vector<std::string>{"lamb_shorn.png"});
    EXPECT_EQ(tv::get_group(lambs[0]->armor_groups(), "fleshy"), 200);
    EXPECT_EQ(brutes[0]->properties().textures, std::vector<std::string>{"brute.png"});
}

TEST(MobSave, UnloadedWithItsBlockAndBackWhenItLoads) {
    auto w = mob_world();
    add(*w, "mobtest:brute", {5, 1.5, 5});
    w->run("unload 5 1 5");
    EXPECT_TRUE(all_of(*w, "mobtest:brute").empty());
    w->run("load 5 1 5");
    auto back = all_of(*w, "mobtest:brute");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->hp(), 20);
}

// Covers empty text, unparsable text, a value that is no table, fields of the wrong type, and hp
// below and above the range. Each must give 20 hp and no fields.
TEST(MobSave, ForeignSaveStringsLeaveTheCreatureNew) {
    const char* strings[] = {"", "garbage", "return 5", "return {hp = \"x\", fields = 3}", "return {hp = -4}",
                             "return {hp = 99999}"};
    auto w = mob_world();
    for (const char* s : strings) {
        tv::Entity* e = add(*w, "mobtest:brute", {0, 1.5, 0}, s);
        ASSERT_NE(e, nullptr) << s;
        EXPECT_EQ(e->hp(), 20) << s;
        EXPECT_TRUE(mob_of(e)->fields.empty()) << s;
        w->server().remove_object(e->id());
    }
}

}  // namespace
