#pragma once
// Small fixture devices for the circuit core's tests, and a world to run them in.
#include <memory>
#include <string>
#include <vector>
#include "engine/server/server.h"
#include "engine/testing/test_world.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace circuittest {

// What the probe effector was told, one line a call: "on X,Y,Z RULE", "off ...",
// "change ... STATE". RULE is "-" for none, "x,y,z" for a rule, "[n]" for a list of n.
struct ProbeLog {
    std::vector<std::string> lines;
};

// Devices: source_off/on (receptor), lamp_off/on (effector), wire_off/on (single-state
// conductor), cross_off/_01/_10/_on (multi-state: bit 1 the x path, bit 2 the z path),
// probe (effector with all three actions), deaf (effector listening only from above),
// lever_off/on (receptor with buttonlike rules), wirelamp_off/on (conductor and effector),
// hot (overheat 1), stone (no parts).
tv::PackageDef package();

namespace names {
inline const std::string SRC_ON = "circuittest:source_on", SRC_OFF = "circuittest:source_off";
inline const std::string WIRE_ON = "circuittest:wire_on", WIRE_OFF = "circuittest:wire_off";
inline const std::string LAMP_ON = "circuittest:lamp_on", LAMP_OFF = "circuittest:lamp_off";
}  // namespace names

std::string rule_text(const sparvel::RuleName& rn);

// A world with the core and the fixture; the blocks around the origin are loaded empty.
class World {
public:
    explicit World(std::vector<tv::PackageDef> extra = {});
    tv::Server& s() { return tw->server(); }
    tv::testing::TestWorld& world() { return *tw; }
    // Makes the block of p exist: from storage, or empty.
    void load(tv::Pos p);
    void load_area(tv::Pos a, tv::Pos b);
    void set(tv::Pos p, const std::string& name, uint8_t param2 = 0);
    std::string name(tv::Pos p) { return s().get_node(p).name; }
    // Steps of 0.1 s.
    void steps(int n);
    // Lets the runner's first 4 seconds pass.
    void idle() { steps(40); }
    // Runs steps until the queue is empty (at most n).
    void settle(int n = 100);
    std::vector<std::string>& probe() { return s().state<ProbeLog>().lines; }
    std::vector<sparvel::Action> queue() { return sparvel::get_queue(s()).actions(); }
    std::unique_ptr<tv::testing::TestWorld> tw;
};

}  // namespace circuittest
