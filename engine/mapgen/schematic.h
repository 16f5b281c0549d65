#pragma once
// Schematics: a stored box of nodes placed into the world, and our ".mts" file format.
//
// File format, version 1, all numbers big-endian:
//   "TVMS"                     magic, 4 bytes
//   u16 version                1
//   u16 size_x, size_y, size_z each 1..1024, volume at most 16777216
//   u16 name_count             1..65535
//   name_count times: u16 length (1..255), the node name's bytes (printable, no spaces)
//   volume times: u16 name index, u8 probability, u8 param2
//                              cells with x fastest, then y, then z
//   u32 CRC-32 (IEEE) of every byte before it
// Probability: 0 leaves the world's node as it is, 255 always writes, 1..254 writes with
// a chance of p/255. A file of any other length, magic, version or checksum, or with a
// name index out of range, is refused with a reason.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "engine/core/pos.h"
#include "engine/core/result.h"

namespace tv {

struct Schematic {
    struct Cell {
        uint16_t name = 0;      // index into names
        uint8_t prob = 255;
        uint8_t param2 = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    Pos size;
    std::vector<std::string> names;
    std::vector<Cell> cells;
    size_t index(int x, int y, int z) const { return (size_t(z) * size.y + y) * size.x + x; }
    friend bool operator==(const Schematic&, const Schematic&) = default;
};

constexpr int SCHEMATIC_MAX_EDGE = 1024;

std::string encode_schematic(const Schematic& s);
Result<Schematic> decode_schematic(const std::string& bytes);
Result<Schematic> load_schematic(const std::string& path);   // errors name the file
bool write_schematic(const std::string& path, const Schematic& s, std::string* error);

// The readable text form the schematic tool reads and writes:
//   size X Y Z
//   key C NAME [PROB [PARAM2]]     one character per kind of cell; PROB defaults to 255
//   layer Y                        then Z rows of X key characters, row z = 0 first
// '#' starts a comment line. Every layer 0..Y-1 must be given once.
Result<Schematic> parse_schematic_text(const std::string& text);
Result<std::string> schematic_to_text(const Schematic& s);

// Rotation about the vertical axis, in quarter turns: "0", "90", "180", "270" (90 turns
// +z towards +x). nullopt for any other text; "random" is resolved by the caller.
std::optional<int> parse_rotation(const std::string& text);
Pos rotated_size(Pos size, int quarter_turns);
// Where local cell (x, z) of an unrotated box of `size` lands after the turn.
void rotate_xz(Pos size, int quarter_turns, int x, int z, int* out_x, int* out_z);
// The state byte of a node after the turn, for "facedir" and "wallmounted" nodes.
uint8_t rotate_param2(const std::string& paramtype2, uint8_t param2, int quarter_turns);

}  // namespace tv
