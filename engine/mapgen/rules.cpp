// Registration of biomes, ores and decorations, and their compiled form for one run.
#include <algorithm>
#include <cmath>
#include "engine/mapgen/mapgen_internal.h"
#include "engine/server/server.h"

namespace tv {

// Constructor and destructor are defined here because unique_ptr needs the complete MapgenState to
// destroy it.
MapGenerator::MapGenerator() : state_(std::make_unique<MapgenState>()) {}
MapGenerator::~MapGenerator() = default;

// A biome is known by its position in biomes_, which choose_biome returns and the compiled masks
// use. Dropping the compiled flag, as the other register and clear methods do, makes the next
// compile_rules rebuild everything.
void MapGenerator::register_biome(BiomeDef def) {
    biomes_.push_back(std::move(def));
    state_->compiled = false;
}
void MapGenerator::clear_registered_biomes() {
    biomes_.clear();
    state_->compiled = false;
}
void MapGenerator::register_ore(OreDef def) {
    ores_.push_back(std::move(def));
    state_->compiled = false;
}
void MapGenerator::clear_registered_ores() {
    ores_.clear();
    state_->compiled = false;
}
// An unnamed decoration takes its first node, else the file name of its schematic, else its type.
// A path without a slash is kept whole, since npos + 1 wraps round to 0.
void MapGenerator::register_decoration(DecoDef def) {
    if (def.name.empty()) {
        if (!def.decoration.empty()) def.name = def.decoration.front();
        else if (!def.schematic.empty()) def.name = def.schematic.substr(def.schematic.find_last_of('/') + 1);
        else def.name = def.deco_type;
    }
    decorations_.push_back(std::move(def));
    state_->compiled = false;
}
void MapGenerator::clear_registered_decorations() {
    decorations_.clear();
    state_->compiled = false;
}

// Ores go by the node they place, so a name can appear more than once. An unknown kind gives an
// empty list.
std::vector<std::string> MapGenerator::registered_names(const std::string& kind) const {
    std::vector<std::string> out;
    if (kind == "biomes")
        for (const auto& b : biomes_) out.push_back(b.name);
    else if (kind == "ores")
        for (const auto& o : ores_) out.push_back(o.ore);
    else if (kind == "decorations")
        for (const auto& d : decorations_) out.push_back(d.name);
    return out;
}

// The shift by two makes chunk 0 begin at block -2, so block -3 belongs to chunk -1. Plain
// division would round towards zero and merge the chunks on either side of it. CHUNK_OFFSET in
// chunk_min has to agree with this shift.
Pos MapGenerator::chunk_of_block(Pos b) {
    return {floor_div(b.x + 2, CHUNK_BLOCKS), floor_div(b.y + 2, CHUNK_BLOCKS), floor_div(b.z + 2, CHUNK_BLOCKS)};
}
Pos MapGenerator::chunk_min(Pos c) {
    return {c.x * CHUNK_SIZE + CHUNK_OFFSET, c.y * CHUNK_SIZE + CHUNK_OFFSET, c.z * CHUNK_SIZE + CHUNK_OFFSET};
}
// The maximum is inclusive, hence the -1; place_ore relies on that for its ranges.
Pos MapGenerator::chunk_max(Pos c) {
    Pos m = chunk_min(c);
    return {m.x + CHUNK_SIZE - 1, m.y + CHUNK_SIZE - 1, m.z + CHUNK_SIZE - 1};
}
// Depends on the world seed and the chunk position alone, so the order in which chunks are
// generated does not change it. The casts turn a coordinate of -1 into 4294967295 before mixing.
uint64_t MapGenerator::chunk_seed(uint64_t world_seed, Pos c) {
    uint64_t h = mix_seed(world_seed, uint64_t(uint32_t(c.x)));
    h = mix_seed(h, uint64_t(uint32_t(c.y)));
    return mix_seed(h, uint64_t(uint32_t(c.z)));
}

// Picks the biome nearest in heat and humidity among those whose height range, ends included,
// holds surface_y. At heat 50 and humidity 50, a biome at (40, 50) has squared distance 100 and
// beats one at (50, 35) with 225. Returns -1 when no range fits, which column_allows refuses for
// any rule that names biomes.
int MapGenerator::choose_biome(int x, int z, int surface_y, double heat, double humidity, uint64_t world_seed) const {
    int tied[64];
    int tie_count = 0;
    double best = INFINITY;
    for (size_t i = 0; i < biomes_.size(); ++i) {
        const BiomeDef& b = biomes_[i];
        if (surface_y < b.y_min || surface_y > b.y_max) continue;
        double dh = heat - b.heat_point, dm = humidity - b.humidity_point;
        double d = dh * dh + dm * dm;
        if (d < best) {
            best = d;
            tie_count = 0;
        }
        // A new best also passes through here, as best was just set to d, and so becomes the first
        // of its ties. Ties beyond 64 are left out.
        if (d == best && tie_count < 64) tied[tie_count++] = int(i);
    }
    if (tie_count == 0) return -1;
    if (tie_count == 1) return tied[0];
    // Equally near biomes are shared out by a hash of the column, so a column gets the same one
    // each time it is asked.
    uint64_t h = mix_seed(mix_seed(world_seed ^ 0xB10E5EEDull, uint64_t(uint32_t(x))), uint64_t(uint32_t(z)));
    return tied[h % uint64_t(tie_count)];
}

// The text itself is the key, so one problem is reported once per distinct message. compile_rules
// does not empty this set, and recompiling therefore does not repeat the warnings.
void log_once(Server& server, MapgenState& st, const std::string& text) {
    if (st.logged.insert(text).second) server.log(LogLevel::warning, text);
}

// Both an empty and an unknown name give CONTENT_IGNORE, but just the unknown one is logged,
// because an empty name is a normal way to leave a node out.
content_t resolve_node(Server& server, MapgenState& st, const std::string& name, const std::string& where) {
    if (name.empty()) return CONTENT_IGNORE;
    if (name == "air") return CONTENT_AIR;
    const NodeDef* def = server.registry().node(name);
    if (!def) {
        log_once(server, st, "mapgen: unknown node " + name + " in " + where + ", skipped");
        return CONTENT_IGNORE;
    }
    // The id is looked up by the definition's own name, so an alias ends up as the node it stands
    // for.
    return server.registry().id_of(def->name);
}

namespace {

// Takes plain node names and "group:" entries mixed. A group entry adds the nodes whose value in
// that group is above 0, and one that matches nothing passes without a warning.
ContentSet resolve_set(Server& server, MapgenState& st, const std::vector<std::string>& names, const std::string& where) {
    ContentSet set;
    Registry& reg = server.registry();
    for (const auto& n : names) {
        if (n.rfind("group:", 0) == 0) {
            std::string group = n.substr(6);
            for (const auto& node : reg.node_names()) {
                const NodeDef* def = reg.node(node);
                if (def && get_group(def->groups, group) > 0) set.add(reg.id_of(def->name));
            }
            continue;
        }
        content_t c = resolve_node(server, st, n, where);
        if (c != CONTENT_IGNORE) set.add(c);
    }
    return set;
}

// An empty mask means no restriction. With biomes A, B and C, the name B gives 0, 1, 0, 0; the
// spare last entry keeps the mask from being empty when no biome is registered. A name that
// matches none leaves zeros, so the rule applies nowhere.
std::vector<uint8_t> biome_mask(const std::vector<BiomeDef>& biomes, const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::vector<uint8_t> mask(biomes.size() + 1, 0);  // never empty once names are given
    for (const auto& n : names)
        for (size_t i = 0; i < biomes.size(); ++i)
            if (biomes[i].name == n) mask[i] = 1;
    return mask;
}

// Accepts the word only between commas, blanks or the ends of the text. In
// "noplace_center_x,place_center_x" the hit at 2 fails for the letter before it, and the search
// goes on to the one at 17.
bool has_flag(const std::string& flags, const std::string& word) {
    size_t at = 0;
    while ((at = flags.find(word, at)) != std::string::npos) {
        bool start = at == 0 || flags[at - 1] == ',' || flags[at - 1] == ' ';
        size_t end = at + word.size();
        bool finish = end == flags.size() || flags[end] == ',' || flags[end] == ' ';
        if (start && finish) return true;
        at = end;
    }
    return false;
}

const std::vector<std::string> kGenerators = {"v5", "v6", "v7", "flat", "singlenode"};

}  // namespace

// Fills ids and paramtype2 in step with the schematic's names, so a cell's name index serves for
// both. A replacement is looked up once and its result is not replaced again. Names that do not
// resolve keep their slot as CONTENT_IGNORE, which place_cells skips; dropping them would shift
// the indices after them.
CompiledSchematic compile_schematic(Server& server, MapgenState& st, std::shared_ptr<const Schematic> s,
                                    const std::map<std::string, std::string>& replacements) {
    CompiledSchematic cs;
    cs.schematic = std::move(s);
    for (const auto& name : cs.schematic->names) {
        auto r = replacements.find(name);
        const std::string& target = r != replacements.end() ? r->second : name;
        content_t c = resolve_node(server, st, target, "a schematic");
        cs.ids.push_back(c);
        cs.paramtype2.push_back(c == CONTENT_IGNORE ? "none" : server.registry().def_of(c).paramtype2);
    }
    return cs;
}

// Turns the registered definitions into ids, sets and masks, and does nothing while the compiled
// flag holds. Only a register or clear call lowers that flag here, so nodes have to be in the
// registry before the first run.
void compile_rules(Server& server, MapGenerator& gen) {
    MapgenState& st = gen.state();
    if (st.compiled) return;
    Registry& reg = server.registry();

    st.generator = server.mapgen_name();
    if (std::find(kGenerators.begin(), kGenerators.end(), st.generator) == kGenerators.end()) {
        log_once(server, st, "mapgen: unknown map generator \"" + st.generator + "\", using v7");
        st.generator = "v7";
    }

    // The singlenode generator has no base nodes, so it skips the lookup and the warnings for
    // missing aliases.
    auto base = [&](const char* alias) {
        if (st.generator == "singlenode") return CONTENT_IGNORE;
        return resolve_node(server, st, alias, "the map generator's aliases");
    };
    // The values are given by position and must follow the field order of BaseNodes.
    st.base = BaseNodes{base("mapgen_stone"), base("mapgen_water_source"), base("mapgen_river_water_source"),
                        base("mapgen_lava_source"), base("mapgen_dirt"), base("mapgen_dirt_with_grass"),
                        base("mapgen_sand"), base("mapgen_gravel"), base("mapgen_desert_stone"),
                        base("mapgen_desert_sand"), base("mapgen_snowblock"), base("mapgen_dirt_with_snow"),
                        base("mapgen_ice"), base("mapgen_cobble")};

    // No biome is skipped here, so st.biomes keeps the indices that choose_biome and biome_mask
    // use.
    st.biomes.clear();
    for (const auto& b : gen.biomes()) {
        std::string where = "biome " + b.name;
        st.biomes.push_back({resolve_node(server, st, b.node_top, where), resolve_node(server, st, b.node_filler, where),
                             resolve_node(server, st, b.node_stone, where), resolve_node(server, st, b.node_water, where),
                             resolve_node(server, st, b.node_dust, where),
                             resolve_node(server, st, b.node_dust_water, where), b.depth_top, b.depth_filler, b.y_min,
                             b.y_max, b.heat_point, b.humidity_point});
    }

    st.ores.clear();
    for (const auto& o : gen.ores()) {
        CompiledOre c;
        std::string where = "ore " + o.ore;
        c.blob = o.ore_type == "blob";
        if (!c.blob && o.ore_type != "scatter") {
            log_once(server, st, "mapgen: unknown ore type \"" + o.ore_type + "\" for " + o.ore + ", skipped");
            // A skipped ore moves the later ones up in st.ores, and generate_ores seeds each ore
            // by its index there.
            continue;
        }
        c.ore = resolve_node(server, st, o.ore, where);
        if (c.ore == CONTENT_IGNORE) continue;
        c.wherein = resolve_set(server, st, o.wherein, where);
        // place_ore divides by the scarcity, so it must be at least 1. The size is held to one
        // chunk because the cluster's corner is chosen to keep it inside.
        c.scarcity = std::max(1, o.clust_scarcity);
        c.size = std::clamp(o.clust_size, 1, CHUNK_SIZE);
        c.ore_count = std::max(0, o.clust_num_ores);
        // y_min wins over height_min, and -31000 stands in when neither is given; the upper end
        // works the same way.
        c.y_min = o.y_min ? *o.y_min : o.height_min ? *o.height_min : -31000;
        c.y_max = o.y_max ? *o.y_max : o.height_max ? *o.height_max : 31000;
        if (o.noise_params) c.noise = Noise(*o.noise_params, server.seed());
        c.threshold = o.noise_threshhold;
        c.biomes = biome_mask(gen.biomes(), o.biomes);
        st.ores.push_back(std::move(c));
    }

    st.decos.clear();
    for (const auto& d : gen.decorations()) {
        CompiledDeco c;
        std::string where = "decoration " + d.name;
        c.schematic = d.deco_type == "schematic";
        if (!c.schematic && d.deco_type != "simple") {
            log_once(server, st, "mapgen: unknown decoration type \"" + d.deco_type + "\" for " + d.name + ", skipped");
            continue;
        }
        c.place_on = resolve_set(server, st, d.place_on, where);
        c.sidelen = std::clamp(d.sidelen, 1, CHUNK_SIZE);
        c.fill_ratio = d.fill_ratio;
        if (d.noise_params) c.noise = Noise(*d.noise_params, server.seed());
        c.biomes = biome_mask(gen.biomes(), d.biomes);
        c.y_min = d.y_min;
        c.y_max = d.y_max;
        if (c.schematic) {
            // Schematic data given in the definition wins over a path.
            std::shared_ptr<const Schematic> s = d.schematic_data;
            if (!s) {
                auto loaded = gen.schematic(d.schematic);
                if (!loaded) {
                    log_once(server, st, "mapgen: " + loaded.error() + "; decoration " + d.name + " skipped");
                    continue;
                }
                s = *loaded;
            }
            c.schem = compile_schematic(server, st, s, d.replacements);
            c.center_x = has_flag(d.flags, "place_center_x");
            c.center_y = has_flag(d.flags, "place_center_y");
            c.center_z = has_flag(d.flags, "place_center_z");
            c.force = has_flag(d.flags, "force_placement");
            // For "random" the rotation is left unset; parse_rotation knows no such word and would
            // refuse it.
            if (d.rotation != "random") {
                c.rotation = parse_rotation(d.rotation);
                if (!c.rotation) {
                    log_once(server, st, "mapgen: bad rotation \"" + d.rotation + "\" in " + where + ", using 0");
                    c.rotation = 0;
                }
            }
        } else {
            for (const auto& n : d.decoration) {
                content_t id = resolve_node(server, st, n, where);
                if (id != CONTENT_IGNORE) c.decoration.push_back(id);
            }
            // Unknown nodes just drop out of the choice; the decoration goes when none remain.
            if (c.decoration.empty()) continue;
            c.height = std::max(1, d.height);
            // The upper height is raised to the lower one where needed: height 3 with height_max 0
            // gives 3 for both.
            c.height_max = std::max(c.height, d.height_max);
            c.spawn_by = resolve_set(server, st, d.spawn_by, where);
            c.spawn_count = d.spawn_by.empty() ? 0 : std::max(0, d.num_spawn_by);
        }
        st.decos.push_back(std::move(c));
    }

    // One flag per content id, with a spare zero at the end. Air and ignore stay 0 whatever their
    // definitions say.
    st.ground.assign(reg.content_count() + 1, 0);
    for (size_t id = 0; id < reg.content_count(); ++id)
        st.ground[id] = id != CONTENT_IGNORE && id != CONTENT_AIR && reg.def_of(content_t(id)).is_ground_content;
    // Set last, once all the tables above are filled.
    st.compiled = true;
}

// Loaded schematics are shared through the cache, so a file changed on disk is not read again
// while its entry stays. A failure is not cached, and the next request tries the file anew.
Result<std::shared_ptr<const Schematic>> MapGenerator::schematic(const std::string& path) {
    auto it = schematics_.find(path);
    if (it != schematics_.end()) return it->second;
    auto s = load_schematic(path);
    if (!s) return Result<std::shared_ptr<const Schematic>>::failure(s.error());
    auto ptr = std::make_shared<const Schematic>(std::move(*s));
    schematics_[path] = ptr;
    return ptr;
}

}  // namespace tv
