// fuzz_seeds DIR: the seed corpora of the fuzz targets, written by the server's own
// writers (a block, a schematic, world.mt, a queue file, a player record, console lines).
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/files.h"
#include "engine/core/serialize.h"
#include "engine/map/storage.h"
#include "engine/mapgen/schematic.h"
#include "engine/registry/registry.h"
#include "engine/server/server.h"
#include "mods/duroruze/duroruze/src/queue.h"

namespace fs = std::filesystem;

namespace {

// Set from the argument in main before the first put.
std::string root;

// Writes root/target/name, replacing a file of that name. Binary mode keeps line breaks as given,
// and the temporary stream closes the file at the end of the statement.
void put(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(root + "/" + target);
    std::ofstream(root + "/" + target + "/" + name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    root = argv[1];
    tv::Registry reg;
    tv::MapBlock b({1, -2, 3});
    // The id belongs to this registry, so the same one is passed to serialize_block.
    tv::content_t stone = reg.id_of("default:stone");
    // Every seventh node is stone, 586 in all, with runs of six untouched nodes between. The two
    // param bytes cycle through 0 to 15 and 0 to 3: node 21 gets 5 and 1.
    for (int i = 0; i < 4096; i += 7) b.at(size_t(i)) = tv::MapNode{stone, uint8_t(i % 16), uint8_t(i % 4)};
    tv::MetaTable m;
    m.fields["owner"] = "ada";
    m.fields["formspec"] = "size[8,9]list[context;main;0,0;8,4;]";
    m.inventory.set_size("main", 4);
    m.inventory.set_stack("main", 2, tv::ItemStack("default:dirt 5"));
    b.meta[17] = m;
    b.timers[18] = tv::NodeTimer{5, 1.5};
    // The position lies inside block (1, -2, 3), which spans x 16 to 31, y -32 to -17 and z 48 to
    // 63.
    b.static_objects.push_back({"nokt:tobbin", {17.5, -30, 50}, "return {hp = 3}", 0.5});
    put("block_bytes", "block", tv::serialize_block(b, reg));
    put("block_bytes", "air", tv::serialize_block(tv::MapBlock({0, 0, 0}), reg));

    tv::Table t;
    // The line break and quotes make the writer escape something.
    t["name"] = "x\n\"y\"";
    t["n"] = 1.5;
    tv::Table inner;
    inner.push(tv::Value(1));
    inner.push(tv::Value("two"));
    t["list"] = tv::Value(std::move(inner));
    put("table_text", "table", *tv::serialize(tv::Value(std::move(t))));

    // Three wide, two high, one deep: the lower layer is air, trunk, air and the upper one three
    // leaves.
    auto tree = tv::parse_schematic_text("size 3 2 1\nkey a air 0\nkey t default:tree\nkey l default:leaves 200 1\n"
                                         "layer 0\nata\nlayer 1\nlll\n");
    if (tree) {
        put("schematic", "tree.mts", tv::encode_schematic(*tree));
        if (auto text = tv::schematic_to_text(*tree)) put("schematic", "tree.txt", *text);
    }

    // write_world_meta works on a folder, so the bytes take a detour through a temporary one,
    // removed once world.mt has been read.
    std::string dir = (fs::temp_directory_path() / "tv-fuzz-seeds").string();
    fs::create_directories(dir);
    tv::WorldMeta meta;
    meta.seed = 12345;
    meta.mg_name = "v6";
    meta.packages = std::vector<std::string>{"default", "duroruze"};
    meta.extra.set("creative_mode", "true");
    tv::write_world_meta(dir, meta);
    put("settings", "world.mt", *tv::read_file(dir + "/world.mt"));
    put("settings", "conf", "# comment\ndedicated_server_step = 0.1\nstatic_spawnpoint = 0,1,0\n");
    fs::remove_all(dir);

    tv::ServerConfig c;
    c.sink = [](const std::string&, const std::string&) {};
    // Constructed but never started; it is here because to_text takes a server.
    tv::Server s(c);
    sparvel::Action a;
    a.pos = {3, -4, 5};
    a.func = "receptor_on";
    a.params = {tv::Value("x"), tv::Value(2)};
    a.time = 1.5;
    a.owcheck = tv::Value("check");
    a.priority = 0.5;
    // The same action twice, so the seed holds a queue of more than one entry.
    put("queue_file", "queue", sparvel::queue::to_text(s, {a, a}));

    // A fixed head of 48 bytes: five doubles fill 0 to 39 and two 32-bit integers 40 to 47, in the
    // byte order of the machine that runs this.
    std::string rec(48, '\0');
    double d[5] = {1.5, 2, -3, 1.25, -0.5};
    int32_t hb[2] = {20, 11};
    std::memcpy(rec.data(), d, 40);
    std::memcpy(rec.data() + 40, hb, 8);
    // The zero bytes separate three texts: inventory, privileges and a table of further state.
    // They are added as single characters because a zero inside a literal would end the string
    // there.
    rec += std::string("return {main = {\"fz:stone 3\", \"\", width = 0}}") + '\0' + "interact,shout" + '\0' +
           "return {joined = true, wield_index = 1}";
    put("player_record", "record", rec);

    // Files are named line0 to line14 by position, so a line inserted in the middle renames those
    // after it. The commands use the player fz, the fz:stone node and the box at 1,1,1 that the
    // console_line target sets up.
    int n = 0;
    for (const char* line : {"get 0 0 0", "set 2 2 2 fz:stone 3", "meta 1 1 1", "pinv fz main", "tp fz 1.5 2 3",
                             "invmove fz current_player main 1 nodemeta:1,1,1 main 2 3", "look fz 90 -45",
                             "chat fz hello", "addentity __builtin:item 0 2 0 fz:stone", "objects 0 0 0 10",
                             "dig fz 0 0 0", "place fz 0 0 0 +y", "registered nodes", "player fz", "setting x y"})
        put("console_line", "line" + std::to_string(n++), line);
    return 0;
}
