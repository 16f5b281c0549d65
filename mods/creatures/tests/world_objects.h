#pragma once
// What lies in a test world: live entities of a kind and dropped items, anywhere loaded.
#include <string>
#include <vector>
#include "engine/server/server.h"
#include "engine/testing/test_world.h"

namespace creatures_test {

inline std::vector<tv::Entity*> all_of(tv::testing::TestWorld& w, const std::string& name) {
    std::vector<tv::Entity*> out;
    for (tv::Object* o : w.server().objects_inside_radius({0, 0, 0}, 1000))
        if (tv::Entity* e = o->as_entity(); e && e->name() == name) out.push_back(e);
    return out;
}

// Items lying in the world, by name.
inline int count_items(tv::testing::TestWorld& w, const std::string& item) {
    int count = 0;
    for (tv::Object* o : w.server().objects_inside_radius({0, 0, 0}, 1000)) {
        tv::Entity* e = o->as_entity();
        if (!e || e->name() != "__builtin:item") continue;
        tv::ItemStack st = tv::ItemStack::from_string(e->logic().get_staticdata(w.server(), *e));
        if (st.name == item) count += st.count;
    }
    return count;
}

}  // namespace creatures_test
