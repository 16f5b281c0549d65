// Stored player records as the server loads them at join: a record is refused as damaged
// or loaded into a player whose numbers are all usable; the player then leaves (saved).
#include <cmath>
#include <cstring>

#include "engine/server/internals.h"
#include "engine/testing/test_world.h"
#include "fuzz/fuzz_common.h"

namespace {

tv::testing::TestWorld& world() {
    static auto* w = new tv::testing::TestWorld({tv::testing::test_package("fz", [](tv::Server& s) {
        tv::NodeDef d;
        d.name = "fz:stone";
        s.registry().register_node(d);
    })}, {}, {{"mg_name", "singlenode"}, {"static_spawnpoint", "0,1,0"}});
    return *w;
}

}  // namespace

// Input: x, y, z, yaw, pitch (5 doubles), hp, breath (2 int32), then the inventory,
// privileges and fields texts separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 48) return 0;
    tv::PlayerRecord r;
    r.name = "fz";
    double d[5];
    std::memcpy(d, data, 40);
    r.pos = {d[0], d[1], d[2]};
    r.yaw = d[3];
    r.pitch = d[4];
    int32_t hb[2];
    std::memcpy(hb, data + 40, 8);
    r.hp = hb[0];
    r.breath = hb[1];
    std::string rest = tv::fuzz::text(data + 48, size - 48);
    std::string* parts[3] = {&r.inventory, &r.privs, &r.extra};
    size_t at = 0;
    for (int i = 0; i < 3 && at <= rest.size(); ++i) {
        size_t nul = rest.find('\0', at);
        if (nul == std::string::npos) nul = rest.size();
        *parts[i] = rest.substr(at, nul - at);
        at = nul + 1;
    }
    tv::Server& s = world().server();
    if (!tv::save_point(s, {r})) tv::fuzz::broken("the record could not be stored");
    world().run("join fz");
    if (tv::Player* p = s.get_player("fz")) {
        tv::Vec3 pos = p->pos();
        if (!tv::within_map_edge(pos) || !std::isfinite(p->look_yaw()) || !std::isfinite(p->look_pitch()))
            tv::fuzz::broken("a player was loaded with unusable numbers");
        world().run("pinv fz main\nplayer fz\nleave fz");
    }
    world().clear_output();
    return 0;
}
