/*
 * Gives each storage test a folder of its own, which goes away with the TempDir object, and known
 * content to store. sample_block lays down the terrain first, then replaces single nodes and
 * attaches metadata and timers under those same indices. Its node ids come from the Registry
 * passed in, so the block can be read only together with that Registry.
 */
#pragma once
// Shared pieces of the storage tests: a temporary folder, a small registry and a block
// that uses every part of the stored form.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/files.h"
#include "engine/map/mapblock.h"
#include "engine/registry/registry.h"

namespace tv::storage_test {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tv_storage_XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs the writable buffer and tmpl then holds
        // the real name. On failure the path is left empty.
        path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code form does not throw on file system errors, which matters in a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }
private:
    std::string path_;
};

inline void register_test_nodes(Registry& reg) {
    for (const char* name : {"test:stone", "test:dirt", "test:chest", "test:furnace", "test:torch"}) {
        NodeDef d;
        d.name = name;
        reg.register_node(d);
    }
    ItemDef pick;
    pick.name = "test:pick";
    reg.register_tool(pick);
}

// Stone below, air above, a chest with two lists, a furnace with a running timer, a torch
// with a param2, a name no package registers, and two stored objects.
inline MapBlock sample_block(Registry& reg, Pos bp = {3, -2, 7}) {
    MapBlock b(bp);
    content_t stone = reg.id_of("test:stone"), dirt = reg.id_of("test:dirt");
    for (int z = 0; z < BLOCK_SIZE; ++z)
        for (int y = 0; y < BLOCK_SIZE; ++y)
            for (int x = 0; x < BLOCK_SIZE; ++x) {
                MapNode& n = b.at(MapBlock::index(x, y, z));
                n.content = y < 6 ? stone : y == 6 ? dirt : CONTENT_AIR;
                // Zero up to the dirt at y = 6; above it the value changes along x and y: x = 9, y
                // = 9 gives 18 % 16 = 2.
                n.param1 = uint8_t(y < 7 ? 0 : (x + y) % 16);
            }
    int chest = MapBlock::index(1, 7, 2), furnace = MapBlock::index(4, 7, 4), torch = MapBlock::index(9, 8, 3);
    b.at(chest) = MapNode{reg.id_of("test:chest"), 0, 3};
    b.at(furnace) = MapNode{reg.id_of("test:furnace"), 0, 22};
    b.at(torch) = MapNode{reg.id_of("test:torch"), 13, 255};
    b.at(MapBlock::index(15, 15, 15)) = MapNode{reg.id_of("gone:machine"), 7, 5};

    MetaTable& m = b.meta[chest];
    // Quotes and a line break would upset a text form that does not escape them.
    m.fields["infotext"] = "Chest of \"Ada\"\nline two";
    m.fields["owner"] = "ada";
    m.fields["empty"] = "";
    m.inventory.set_size("main", 32);
    m.inventory.set_width("main", 8);
    m.inventory.set_stack("main", 1, ItemStack("test:stone", 99));
    // The last of 32 slots, counted from 1. 32768 is one more than a signed 16-bit number holds.
    m.inventory.set_stack("main", 32, ItemStack("test:pick", 1, 32768));
    ItemStack book("gone:book", 1);
    book.meta["text"] = "hello = {world}";
    m.inventory.set_stack("main", 5, book);
    m.inventory.set_size("fuel", 1);
    b.meta[furnace].fields["fuel_time"] = "3.25";
    b.timers[furnace] = NodeTimer{1.0 / 3.0, 0.1 + 0.2};
    // A timer of zeros is still an entry in the map and must not be dropped as empty.
    b.timers[torch] = NodeTimer{0, 0};
    b.static_objects.push_back(StaticObject{"__builtin:item", {49.5, -31.25, 113.0}, "return {itemstring = \"test:dirt 3\"}", 1.5707963267948966});
    // Length 8 covers the leading NUL, six letters and 0xff; without it the string would be empty.
    b.static_objects.push_back(StaticObject{"gone:mob", {50, -30, 120}, std::string("\0binary\xff", 8), -0.1});
    b.generated = true;
    return b;
}

}  // namespace tv::storage_test
