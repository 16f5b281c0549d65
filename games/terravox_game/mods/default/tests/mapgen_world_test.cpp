// The default world driven from the console: a joined player's surroundings are generated
// with the base nodes, ores and decorations, and one seed always gives the same nodes.
#include <map>
#include <set>
#include <sstream>
#include "engine/mapgen/mapgen.h"
#include "games/terravox_game/mods/default/tests/world.h"

namespace {

using tv::Pos;

// Columns every 4 nodes across the chunk around the spawn point (x, z -32..47), read from
// y 40 down into the chunk below, which `emerge` generates.
std::string survey_script() {
    // The range and step give 20 columns along each axis, the last at 44 because 48 is past the
    // limit. With 101 heights each that makes 400 columns and 40,400 get commands. The join and
    // emerge lines have to come first, since the reads that follow expect both chunks to be there.
    std::ostringstream s;
    s << "join sam\n";                          // generates the chunk around the player
    s << "emerge -32 -112 -32 47 -33 47\n";     // and the one below it
    for (int x = -32; x <= 47; x += 4)
        for (int z = -32; z <= 47; z += 4)
            for (int y = 40; y >= -60; --y) s << "get " << x << " " << y << " " << z << "\n";
    return s.str();
}

// The same replies are held twice: node_lines keeps each whole line in console order, for
// comparing two runs exactly, while nodes finds a name by position for the checks on columns.
struct Survey {
    std::vector<std::string> node_lines;
    std::map<Pos, std::string> nodes;
    std::vector<std::string> errors;
};

// Each call builds its own world for the given mapgen and seed, runs the script once and sorts the
// replies by their prefix. A failed start is recorded without stopping, so the caller may still
// get an empty or partial survey.
Survey survey(const std::string& mapgen, const std::string& seed) {
    tv::testing::TestWorld w(terravox::catalogue(), {"default", "stairs", "flowers"}, {{"mg_name", mapgen}, {"seed", seed}});
    EXPECT_TRUE(w.started());
    Survey out;
    for (const std::string& line : w.run(survey_script())) {
        if (line.rfind("error: ", 0) == 0) out.errors.push_back(line);
        // Replies that are neither errors nor nodes, such as those to join, are dropped here.
        // Error lines have already been stored and leave the loop at the same point.
        if (line.rfind("node ", 0) != 0) continue;
        out.node_lines.push_back(line);
        // Skips the five characters of "node ". A line such as "node 4 12 -8 default:stone" gives
        // the position 4, 12, -8 and the name; text after the name stays only in node_lines.
        std::istringstream in(line.substr(5));
        Pos p;
        std::string name;
        in >> p.x >> p.y >> p.z >> name;
        out.nodes[p] = name;
    }
    return out;
}

// Scans downwards over the same heights the script reads. A position with no reply is passed over
// like air. A column with nothing else in it gives "air" and a height of 41, one above the highest
// node read.
std::string top_of(const Survey& s, int x, int z, int* top_y) {
    for (int y = 40; y >= -60; --y) {
        auto it = s.nodes.find({x, y, z});
        if (it != s.nodes.end() && it->second != "air") {
            *top_y = y;
            return it->second;
        }
    }
    *top_y = 41;
    return "air";
}

// Prefixes must match at the start of the name, so default:grass_1 is a decoration but
// default:dirt_with_grass is not. default:junglegrass does not match either and has to be listed
// among the base world nodes.
bool is_decoration(const std::string& name) {
    return name.rfind("default:grass_", 0) == 0 || name.rfind("flowers:", 0) == 0 || name == "default:papyrus" ||
           name == "default:dry_shrub" || name == "default:cactus";
}

TEST(DefaultWorld, AroundAJoinedPlayer) {
    struct Case {
        const char* mapgen;
        const char* seed;
        std::set<std::string> surface;  // found at the top of some column
    };
    const Case cases[] = {
        {"v7", "7", {"default:dirt_with_grass", "default:sand", "default:water_source", "default:grass_1"}},
        {"v6", "7", {"default:dirt_with_grass", "default:sand", "default:water_source"}},
    };
    // A closed list: a surveyed name that is neither here nor a decoration fails the test. A new
    // ore, tree or ground node that can appear near the spawn point has to be added.
    const std::set<std::string> base_world_nodes = {
        "air", "default:stone", "default:dirt", "default:dirt_with_grass", "default:sand", "default:gravel",
        "default:clay", "default:water_source", "default:stone_with_coal", "default:stone_with_iron",
        "default:stone_with_copper", "default:desert_sand", "default:desert_stone", "default:lava_source",
        "default:dirt_with_snow", "default:snowblock", "default:ice", "default:nyancat", "default:nyancat_rainbow",
        "default:tree", "default:leaves", "default:apple", "default:junglegrass", "default:jungletree",
        "default:jungleleaves", "default:pinetree", "default:pine_needles", "default:snow"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mapgen) + " seed " + c.seed);
        Survey s = survey(c.mapgen, c.seed);
        EXPECT_EQ(s.errors, std::vector<std::string>{});
        std::map<std::string, int> count;
        for (const auto& [p, name] : s.nodes) {
            ++count[name];
            if (!is_decoration(name)) { EXPECT_TRUE(base_world_nodes.count(name)) << name << " at y " << p.y; }
            // This bound covers every surveyed water node, including water below other nodes. The
            // check on column tops further down is stricter and wants the surface exactly at sea
            // level.
            if (name == "default:water_source") { EXPECT_LE(p.y, tv::SEA_LEVEL) << "water above sea level"; }
            if (name == "default:stone_with_iron") { EXPECT_LE(p.y, 2); }
        }
        // Indexing a name that was never seen inserts it with a count of 0, so absent nodes need
        // no separate lookup here or in the next lines.
        EXPECT_EQ(count["ignore"], 0) << "not generated";
        // The survey reads at most 40,400 nodes, so this asks for only about one in forty to be
        // stone. It catches a world that is mostly empty without fixing the exact terrain.
        EXPECT_GT(count["default:stone"], 1000);
        EXPECT_GT(count["default:stone_with_coal"], 0);
        EXPECT_GT(count["default:stone_with_iron"], 0);

        std::set<std::string> tops;
        for (int x = -32; x <= 47; x += 4)
            for (int z = -32; z <= 47; z += 4) {
                int y = 0;
                std::string top = top_of(s, x, z, &y);
                tops.insert(top);
                if (top == "default:water_source") { EXPECT_EQ(y, tv::SEA_LEVEL) << x << "," << z; }
                // Indexing adds an empty name if the position below was not surveyed, as under a
                // top at y -60. An empty name then fails the soil checks instead of crashing.
                const std::string under = s.nodes[Pos{x, y - 1, z}];
                if (is_decoration(top)) {
                    // Plants stand on their soil: grass dirt, or desert sand and snow for the dry ones.
                    const bool dry = top == "default:dry_shrub" || top == "default:cactus";
                    // The conditional binds loosest: a dry plant accepts either of two soils, any
                    // other decoration only grass dirt.
                    const bool soil = dry ? under == "default:desert_sand" || under == "default:dirt_with_snow"
                                          : under == "default:dirt_with_grass";
                    // The second alternative is for plants several nodes high. The node under the
                    // top of a cactus three high is cactus again, so its real soil is not looked
                    // at.
                    EXPECT_TRUE(soil || under == top) << top << " on " << under;
                    if (top == "default:papyrus") { EXPECT_LE(y, 5); }
                }
                if (std::string(c.mapgen) == "v7") {
                    // The two base biomes: grass over one dirt from y 5 up, sand below.
                    if (top == "default:dirt_with_grass") {
                        // The height limits of the two biomes do not overlap: a grass top at y 5
                        // passes and one at y 4 fails, while for sand it is the other way round.
                        EXPECT_GE(y, 5);
                        EXPECT_EQ(under, "default:dirt");
                    }
                    if (top == "default:sand") {
                        EXPECT_LE(y, 4);
                        EXPECT_EQ(under, "default:sand");
                    }
                }
            }
        // The expected names are looked up only after all columns are read, because each needs to
        // top just one of the 400.
        for (const std::string& want : c.surface) EXPECT_TRUE(tops.count(want)) << want << " on no column";
    }
}

// The first two surveys come from separate worlds with equal settings, so equality has to come
// from the seed and not from state kept in one world.
TEST(DefaultWorld, OneSeedTheSameNodes) {
    Survey a = survey("v7", "7"), b = survey("v7", "7"), other = survey("v7", "11");
    // Two empty surveys would compare equal, so the test stops here if nothing was read.
    ASSERT_FALSE(a.node_lines.empty());
    EXPECT_EQ(a.node_lines.size(), b.node_lines.size());
    // Compares whole lines in order, which also covers anything printed after the node name. The
    // different seed below is compared by position and name only.
    EXPECT_TRUE(a.node_lines == b.node_lines) << "two runs with one seed differ";
    EXPECT_FALSE(a.nodes == other.nodes) << "another seed gave the same world";
}

}  // namespace
