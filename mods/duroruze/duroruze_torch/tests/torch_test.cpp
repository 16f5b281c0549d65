// The inverter torch.
#include "mods/duroruze/duroruze_powerplant/tests/sources.h"

using namespace sourcetest;

// Goes through power, no power and power again at the two inputs of a floor torch, and checks that
// the lamp it feeds follows in reverse.
TEST(InverterTorch, LitUnlessAnInputHoldsPower) {
    auto w = sources_world();
    place(*w, LAMP, {1, 1, 0});
    idle(*w);
    // On the floor (attached below, state byte 1): it reads (0,-1,0) and (-1,0,0).
    place(*w, TORCH, {0, 1, 0});
    ASSERT_EQ(param2_at(*w, {0, 1, 0}), 1);
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP_ON);
    // A switch beside the support: no link towards the torch is needed.
    w->run("set -1 0 0 " + SWITCH + "\npunch sam -1 0 0");
    // Up to 15 steps of 0.1 s give 1.5 s, enough for one poll at an interval of 1 s. The helper
    // returns -1 on a timeout, so a positive count proves the change.
    int steps = steps_until_not(*w, {0, 1, 0}, TORCH, 15);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(name_at(*w, {0, 1, 0}), TORCH_OFF);
    EXPECT_EQ(param2_at(*w, {0, 1, 0}), 1);
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP);
    w->run("punch sam -1 0 0");
    EXPECT_GT(steps_until_not(*w, {0, 1, 0}, TORCH_OFF, 15), 0);
    EXPECT_EQ(name_at(*w, {0, 1, 0}), TORCH);
    // A powered wire under the support counts too.
    w->run("set 0 -1 0 duroruze:wire_00000000_on\nstep 1.1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), TORCH_OFF);
    EXPECT_EQ(drop_of(*w, TORCH_OFF), TORCH);
}

TEST(InverterTorch, RulesFollowTheSupport) {
    auto w = sources_world();
    struct Case { int param2; Pos input1, input2, first_output; };
    const Case cases[] = {{0, {0, 2, 0}, {1, 1, 0}, {0, -1, 0}}, {1, {0, -2, 0}, {-1, -1, 0}, {0, 1, 0}},
                          {2, {2, 0, 0}, {1, 1, 0}, {-1, 0, 0}}, {3, {-2, 0, 0}, {-1, 1, 0}, {1, 0, 0}},
                          {4, {0, 0, 2}, {0, 1, 1}, {0, 0, -1}}, {5, {0, 0, -2}, {0, 1, -1}, {0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param2);
        const sparvel::RuleSet& out = sparvel::receptor_get_rules(w->server(), tv::Node(TORCH, uint8_t(c.param2)));
        ASSERT_EQ(out.rules.size(), 5u);
        // Comparing the first rule is enough to tell the six turns apart, since it points directly
        // away from the support.
        EXPECT_EQ(out.rules[0].pos(), c.first_output);
        // A powered node at either input turns it off.
        for (Pos in : {c.input1, c.input2}) {
            Pos t{0, 10, 0};
            // The nodes are set without hooks, so the torch can stand in mid-air with no support.
            w->run("set " + pos_text(t) + " " + TORCH + " " + std::to_string(c.param2) + "\nset " + pos_text(t + in) +
                   " duroruze_switch:sparvel_switch_on\nstep 1.1");
            EXPECT_EQ(name_at(*w, t), TORCH_OFF);
            // Both nodes are cleared so that the next input is tried alone against a freshly lit
            // torch.
            w->run("remove " + pos_text(t + in) + "\nremove " + pos_text(t));
        }
    }
}
