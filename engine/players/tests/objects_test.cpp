// Punching and right-clicking objects: damage through the target's armor groups, the
// entity's own handlers, death.
#include <gtest/gtest.h>
#include "engine/players/player_area.h"
#include "engine/players/tests/fixture.h"

namespace tv::players_test {
namespace {

// Held through a shared pointer by the test and by each dummy, so the events outlast a dummy that
// dies.
struct Seen { std::vector<std::string> events; };

// Writes down each call it gets. One that is activated with the text "shielded" reports its
// punches as handled, and the engine then takes no HP from it.
class Dummy : public EntityLogic {
public:
    explicit Dummy(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
    void on_activate(Server&, Entity& e, const std::string& data, double) override {
        // Rating 50 halves fleshy damage, so the pick's 4 becomes 2 and the 6 HP last for three
        // charged punches.
        e.set_armor_groups({{"fleshy", 50}});
        e.store_hp(6);
        shielded_ = data == "shielded";
    }
    bool on_punch(Server&, Entity&, Object* puncher, double, const ToolCapabilities&, Vec3, int damage) override {
        // The damage is noted before the answer is given, so a shielded dummy records 2 although
        // it loses nothing.
        seen_->events.push_back("punch " + std::to_string(damage) + " by " + (puncher ? puncher->player_name() : "-"));
        return shielded_;
    }
    void on_rightclick(Server&, Entity&, Object* clicker) override {
        seen_->events.push_back("rightclick by " + clicker->player_name());
    }
    bool on_death(Server&, Entity&, Object* killer) override {
        seen_->events.push_back("death by " + (killer ? killer->player_name() : "-"));
        return false;
    }
private:
    std::shared_ptr<Seen> seen_;
    bool shielded_ = false;
};

TEST(Objects, PunchThroughArmorGroupsUntilDeath) {
    auto seen = std::make_shared<Seen>();
    auto mobs = testing::test_package("pmob", [seen](Server& s) {
        EntityDef d;
        d.name = "pmob:dummy";
        d.create = [seen] { return std::make_unique<Dummy>(seen); };
        s.registry().register_entity(std::move(d));
    }, {"ptest"});
    testing::TestWorld tw({fixture_package(), mobs}, {}, {{"mg_name", "singlenode"}});
    prepare_ground(tw.server());
    Server& s = tw.server();
    tw.run("join sam\ngive sam ptest:pick");
    Entity* dummy = s.add_entity({2, 1, 2}, "pmob:dummy");
    Entity* shielded = s.add_entity({3, 1, 2}, "pmob:dummy", "shielded");
    ASSERT_TRUE(dummy && shielded);
    // The ids are taken while both entities live. After the third punch the dummy is gone and its
    // pointer must not be used, so the test asks for it by id.
    int dummy_id = dummy->id();
    std::string id = std::to_string(dummy_id);
    std::string shield_id = std::to_string(shielded->id());

    // The pick deals fleshy 4 at rating 50: 2 a fully charged punch; at once again: nothing.
    EXPECT_TRUE(contains(tw.run("punchobj sam " + id), "punchobj sam " + id + " 2"));
    // No time has passed since the last punch, so the charge is 0 and so is the damage. The
    // handler is still called, which gives the "punch 0" entry.
    EXPECT_TRUE(contains(tw.run("punchobj sam " + id), "punchobj sam " + id + " 0"));
    EXPECT_EQ(dummy->hp(), 4);
    // Each step of 1 second recharges the pick fully. The HP go from 4 to 2 and then to 0, and the
    // death removes the entity.
    tw.run("step 1\npunchobj sam " + id + "\nrightclickobj sam " + id + "\nstep 1\npunchobj sam " + id);
    EXPECT_EQ(s.get_object(dummy_id), nullptr);
    // A handled punch leaves the HP alone.
    tw.run("step 1\npunchobj sam " + shield_id);
    EXPECT_EQ(shielded->hp(), 6);
    // Both dummies write into one list. The last entry belongs to the shielded one, which is why
    // it follows the death.
    std::vector<std::string> expected = {
        "punch 2 by sam", "punch 0 by sam", "punch 2 by sam", "rightclick by sam", "punch 2 by sam",
        "death by sam", "punch 2 by sam",
    };
    EXPECT_EQ(seen->events, expected);
    EXPECT_TRUE(contains(tw.run("punchobj sam " + id), "error: no object " + id));
}

TEST(Objects, PlayersPunchPlayers) {
    World w;
    w.run("join sam\njoin kim\ngive sam ptest:pick");
    Player& kim = *w.s().get_player("kim");
    // A player starts with fleshy 100, so the full 4 arrive: 20 - 4 = 16.
    EXPECT_TRUE(contains(w.run("punchobj sam " + std::to_string(kim.id())), " 4"));
    EXPECT_EQ(kim.hp(), 16);
    kim.set_armor_groups({{"fleshy", 25}});
    // The step recharges the pick. At rating 25 the punch deals 4 * 25 / 100 = 1, so 16 becomes
    // 15.
    w.run("step 1\npunchobj sam " + std::to_string(kim.id()));
    EXPECT_EQ(kim.hp(), 15);
}

}  // namespace
}  // namespace tv::players_test
