// The noteblock: plays one of twelve notes, or a drum chosen by the node below, each time
// its input turns on.
#include "mods/duroruze/duroruze_noteblock/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_noteblock/noteblock.h"

namespace duroruze_noteblock {

namespace {

// Also the item name: the placing hook, the punch, the registration and the recipe use this one
// string, so they cannot drift apart.
const std::string NOTEBLOCK = "duroruze_noteblock:noteblock";

// Advances the note first and then plays it, so the first punch on a fresh block (0) sounds note
// 1, and a block on 11 goes back to 0. Only a result of exactly 12 wraps: 20 becomes 21, while 255
// becomes 256, which the cast to uint8_t turns into 0.
void punch(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    int next = node.param2 + 1;
    if (next == 12) next = 0;
    tv::Node n(NOTEBLOCK, uint8_t(next));
    s.set_node(pos, n);
    sparvel::noteblock_play(s, pos, n.param2);
}

void init(tv::Server& s) {
    tv::NodeDef def;
    def.name = NOTEBLOCK;
    def.description = "Noteblock";
    def.tiles = {"duroruze_noteblock.png"};
    def.drawtype = "allfaces_optional";
    def.visual_scale = 1.3;
    def.paramtype = "light";
    def.groups = {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}};
    def.sounds = default_::node_sound_wood_defaults();
    // Every placed noteblock starts on its first note.
    def.after_place_node = [](tv::Server& s, tv::Pos pos, tv::Player*, tv::ItemStack&, const tv::PointedThing&) {
        s.set_node(pos, tv::Node(NOTEBLOCK, 0));
        return false;
    };
    def.on_punch = [](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player*, const tv::PointedThing&) {
        punch(s, pos, node);
    };
    sparvel::Effector e;
    // A signal plays the stored note and leaves it as it is; the punch handler is what moves to
    // the next one. No action_off is set, so turning off is silent.
    e.action_on = [](tv::Server& s, tv::Pos pos, const tv::Node& node, const sparvel::RuleName&) {
        sparvel::noteblock_play(s, pos, node.param2);
    };
    // Fills in def, so it has to come before the move into the registry below.
    sparvel::set_device(def, {.receptor = {}, .effector = e, .conductor = {}});
    s.registry().register_node(std::move(def));

    const std::string W = "group:wood", wire = "group:sparvel_conductor_craftable";
    sparvel::register_shaped(s, NOTEBLOCK + " 1", {{W, W, W}, {wire, "default:steel_ingot", wire}, {W, W, W}});
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_noteblock", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_noteblock

namespace sparvel {

namespace {

// Indexed by param2, which is stored in the world: changing the order would change the tune of
// blocks already placed.
const char* const NOTES[12] = {
    "duroruze_noteblock_csharp", "duroruze_noteblock_d",      "duroruze_noteblock_dsharp", "duroruze_noteblock_e",
    "duroruze_noteblock_f",      "duroruze_noteblock_fsharp", "duroruze_noteblock_g",      "duroruze_noteblock_gsharp",
    "duroruze_noteblock_a",      "duroruze_noteblock_asharp", "duroruze_noteblock_b",      "duroruze_noteblock_c",
};

struct Drum { const char* below; const char* sound; };
// Matched by exact node name, not by group, so default:cobble gives no drum although default:stone
// does.
const Drum DRUMS[] = {
    {"default:glass", "duroruze_noteblock_hihat"},
    {"default:stone", "duroruze_noteblock_kick"},
    {"default:chest", "duroruze_noteblock_snare"},
    {"default:tree", "duroruze_noteblock_crash"},
    {"default:wood", "duroruze_noteblock_litecrash"},
};

}  // namespace

// Picks the note first and lets a matching drum overwrite it. State 3 over dirt gives the fourth
// note, e; over default:stone it gives the kick.
std::optional<std::string> noteblock_sound(tv::Server& s, tv::Pos pos, uint8_t param2) {
    std::optional<std::string> sound;
    // Guards the array: larger bytes can reach here and would read past its end.
    if (param2 < 12) sound = NOTES[param2];
    const std::string below = s.get_node(pos + tv::Pos{0, -1, 0}).name;
    for (const Drum& d : DRUMS)
        if (below == d.below) sound = d.sound;
    return sound;
}

// Shared by punches and signals, so both sound alike; with no note and no drum it plays nothing.
void noteblock_play(tv::Server& s, tv::Pos pos, uint8_t param2) {
    if (auto sound = noteblock_sound(s, pos, param2)) {
        // Gain 1.0 and 32 nodes, whatever the engine's defaults.
        tv::SoundParams at = sound_at(pos);
        at.gain = 1.0;
        at.max_hear_distance = 32;
        s.sound_play({*sound, 1.0}, at);
    }
}

}  // namespace sparvel
