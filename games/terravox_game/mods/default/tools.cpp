// The 24 base tools (the engine's hand digs the rest): a pick, shovel, axe and sword of each material.
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

namespace {

// What one tool of one material can do. The materials table fills these fields by position, so
// their order must match the rows there.
struct Caps {
    double interval;
    int max_drop_level;
    // Dig time by rating in the tool's group, lower being faster. A row lists just the ratings it
    // has a time for, so the wooden pick has 3 alone.
    std::map<int, double> times;
    int uses;
    int maxlevel;
    int damage;
};

// The result covers the one dig group passed in, and its damage applies to the one group fleshy.
tv::ToolCapabilities capabilities(const std::string& group, const Caps& c) {
    tv::ToolCapabilities t;
    t.full_punch_interval = c.interval;
    t.max_drop_level = c.max_drop_level;
    t.groupcaps[group] = tv::GroupCap{c.times, c.uses, c.maxlevel};
    t.damage_groups = {{"fleshy", c.damage}};
    return t;
}

struct Material {
    const char* name;        // as in the item names
    const char* adjective;   // as in the descriptions
    Caps pick, shovel, axe, sword;
};

// Bronze repeats the dig times of steel and adds 10 to each uses count, for example 20 becoming 30
// for the pick. The tests rely on this, and on times that do not rise from wood through stone,
// steel and mese to diamond, so a change to one row may need one in another.
const Material materials[] = {
    {"wood", "Wooden",
     {1.2, 0, {{3, 1.60}}, 10, 1, 2},
     {1.2, 0, {{1, 3.00}, {2, 1.60}, {3, 0.60}}, 10, 1, 2},
     {1.0, 0, {{2, 3.00}, {3, 1.60}}, 10, 1, 2},
     {1.0, 0, {{2, 1.60}, {3, 0.40}}, 10, 1, 2}},
    {"stone", "Stone",
     {1.3, 0, {{2, 2.0}, {3, 1.00}}, 20, 1, 3},
     {1.4, 0, {{1, 1.80}, {2, 1.20}, {3, 0.50}}, 20, 1, 2},
     {1.2, 0, {{1, 3.00}, {2, 2.00}, {3, 1.30}}, 20, 1, 3},
     {1.2, 0, {{2, 1.40}, {3, 0.40}}, 20, 1, 4}},
    {"steel", "Steel",
     {1.0, 1, {{1, 4.00}, {2, 1.60}, {3, 0.80}}, 20, 2, 4},
     {1.1, 1, {{1, 1.50}, {2, 0.90}, {3, 0.40}}, 30, 2, 3},
     {1.0, 1, {{1, 2.50}, {2, 1.40}, {3, 1.00}}, 20, 2, 4},
     {0.8, 1, {{1, 2.50}, {2, 1.20}, {3, 0.35}}, 30, 2, 6}},
    {"bronze", "Bronze",
     {1.0, 1, {{1, 4.00}, {2, 1.60}, {3, 0.80}}, 30, 2, 4},
     {1.1, 1, {{1, 1.50}, {2, 0.90}, {3, 0.40}}, 40, 2, 3},
     {1.0, 1, {{1, 2.50}, {2, 1.40}, {3, 1.00}}, 30, 2, 4},
     {0.8, 1, {{1, 2.50}, {2, 1.20}, {3, 0.35}}, 40, 2, 6}},
    {"mese", "Mese",
     {0.9, 3, {{1, 2.4}, {2, 1.2}, {3, 0.60}}, 20, 3, 5},
     {1.0, 3, {{1, 1.20}, {2, 0.60}, {3, 0.30}}, 20, 3, 4},
     {0.9, 1, {{1, 2.20}, {2, 1.00}, {3, 0.60}}, 20, 3, 6},
     {0.7, 1, {{1, 2.0}, {2, 1.00}, {3, 0.35}}, 30, 3, 7}},
    {"diamond", "Diamond",
     {0.9, 3, {{1, 2.0}, {2, 1.0}, {3, 0.50}}, 30, 3, 5},
     {1.0, 1, {{1, 1.10}, {2, 0.50}, {3, 0.30}}, 30, 3, 4},
     {0.9, 1, {{1, 2.10}, {2, 0.90}, {3, 0.50}}, 30, 3, 7},
     {0.7, 1, {{1, 1.90}, {2, 0.90}, {3, 0.30}}, 40, 3, 8}},
};

struct Kind {
    const char* name;        // pick, shovel, axe, sword
    const char* noun;        // in the description
    const char* image;       // image suffix
    const char* group;       // the dig group it is made for
    // Selects which of a material's four Caps belongs to this kind, so one loop can serve all the
    // tools.
    Caps Material::*caps;
};

const Kind kinds[] = {
    {"pick", "Pickaxe", "pick", "cracky", &Material::pick},
    {"shovel", "Shovel", "shovel", "crumbly", &Material::shovel},
    {"axe", "Axe", "axe", "choppy", &Material::axe},
    {"sword", "Sword", "sword", "snappy", &Material::sword},
};

}  // namespace

void load_tools(tv::Server& server) {
    for (const Kind& k : kinds) {
        for (const Material& m : materials) {
            tv::ItemDef tool;
            // The kind comes before the material in the item name but after it in the image: pick
            // and steel give default:pick_steel, "Steel Pickaxe" and default_tool_steelpick.png,
            // with no underscore before pick.
            tool.name = std::string("default:") + k.name + "_" + m.name;
            tool.description = std::string(m.adjective) + " " + k.noun;
            tool.inventory_image = std::string("default_tool_") + m.name + k.image + ".png";
            tool.tool_capabilities = capabilities(k.group, m.*(k.caps));
            tool.stack_max = 1;
            server.registry().register_tool(std::move(tool));
        }
    }
}

}  // namespace default_
