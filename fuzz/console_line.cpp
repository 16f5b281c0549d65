// One console line as an operator or a script types it, on a world with a player, a few
// nodes and loaded blocks: refused with a message or run; never a crash, never a line of
// output that holds a line break.
#include "engine/testing/test_world.h"
#include "fuzz/fuzz_common.h"

namespace {

tv::testing::TestWorld& world() {
    static auto* w = [] {
        auto* tw = new tv::testing::TestWorld({tv::testing::test_package("fz", [](tv::Server& s) {
            for (const char* n : {"fz:stone", "fz:box"}) {
                tv::NodeDef d;
                d.name = n;
                d.groups = {{"cracky", 3}};
                if (std::string(n) == "fz:box")
                    d.on_construct = [](tv::Server& s, tv::Pos p) { s.get_meta(p).inventory().set_size("main", 4); };
                s.registry().register_node(d);
            }
        })}, {}, {{"mg_name", "singlenode"}, {"static_spawnpoint", "0,1,0"}});
        tw->run("load 0 0 0\nset 0 0 0 fz:stone\nset 1 1 1 fz:box\njoin fz\ngive fz fz:stone 5");
        return tw;
    }();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line = tv::fuzz::text(data, size);
    if (line.find('\n') != std::string::npos) return 0;  // one line a run
    // Commands that end the run or only cost time are not this target's business.
    std::string first = line.substr(0, line.find_first_of(" \t"));
    for (const char* skip : {"quit", "restart", "step", "emerge", "leave", "load", "protect", "grant"})
        if (first == skip) return 0;
    auto& w = world();
    for (const auto& out : w.run(line))
        if (out.find('\n') != std::string::npos || out.find('\r') != std::string::npos)
            tv::fuzz::broken("an output line holds a line break");
    w.clear_output();
    if (!w.server().get_player("fz")) w.run("join fz");
    return 0;
}
