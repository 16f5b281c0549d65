/*
 * Converts schematics between memory, a checksummed binary file and a line-based text form, and
 * computes the quarter turns used to place them. A cell stores an index into the schematic's name
 * list, so both readers and check_shape make sure that index is in range. Reading a file goes
 * through decode_schematic, which reports the first problem it meets as text. Writing runs
 * check_shape before encode_schematic, which itself checks nothing. The rotation helpers share one
 * count q of quarter turns, and position, size and param2 must be turned by the same q.
 */
#include <charconv>
#include "engine/mapgen/schematic.h"

#include <array>
#include <map>
#include <sstream>
#include "engine/core/files.h"

namespace tv {

namespace {

constexpr char kMagic[4] = {'T', 'V', 'M', 'S'};
// decode_schematic accepts this version alone, so a change of layout needs a new number and a
// reader for the old one.
constexpr uint16_t kVersion = 1;
// The volume has a limit of its own because three long edges multiply far beyond it; 256 x 256 x
// 256 cells just fit.
constexpr size_t kMaxVolume = size_t(1) << 24;

// The standard reflected CRC-32, for which "123456789" gives 0xCBF43926. The table is built on the
// first call. Bytes go through uint8_t because a signed char above 127 would spoil the index.
uint32_t crc32(const std::string& data, size_t len) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < len; ++i) c = table[(c ^ uint8_t(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// High byte first: 0x1234 is written as 0x12, 0x34. Reader::u16 expects the same order.
void put16(std::string& out, uint16_t v) {
    out.push_back(char(v >> 8));
    out.push_back(char(v & 0xFF));
}
void put32(std::string& out, uint32_t v) {
    put16(out, uint16_t(v >> 16));
    put16(out, uint16_t(v & 0xFFFF));
}

// u16 and u8 check no bounds, so the caller must make sure the bytes are there first. The reader
// refers to the data without copying it, so the data must outlive it.
struct Reader {
    const std::string& data;
    size_t at = 0;
    // Counts up to the end of the data, checksum included; the name and cell checks in
    // decode_schematic therefore measure against their own end. The subtraction would wrap if at
    // ever passed the size.
    bool has(size_t n) const { return data.size() - at >= n; }
    uint16_t u16() {
        uint16_t v = uint16_t(uint8_t(data[at]) << 8 | uint8_t(data[at + 1]));
        at += 2;
        return v;
    }
    uint8_t u8() { return uint8_t(data[at++]); }
};

// Allows 1 to 255 printable ASCII characters without blanks. A blank would split the name in a key
// line of the text form.
bool valid_name(const std::string& n) {
    if (n.empty() || n.size() > 255) return false;
    for (char c : n)
        if (uint8_t(c) <= ' ' || uint8_t(c) >= 127) return false;
    return true;
}

// Returns an empty string when the schematic can be written, else the reason. The edges are
// checked before they are multiplied, and the name count must fit the 16 bits it is stored in.
std::string check_shape(const Schematic& s) {
    if (s.size.x < 1 || s.size.y < 1 || s.size.z < 1 || s.size.x > SCHEMATIC_MAX_EDGE ||
        s.size.y > SCHEMATIC_MAX_EDGE || s.size.z > SCHEMATIC_MAX_EDGE)
        return "size out of range";
    size_t volume = size_t(s.size.x) * s.size.y * s.size.z;
    if (volume > kMaxVolume) return "volume too large";
    if (s.cells.size() != volume) return "cell count does not match the size";
    if (s.names.empty() || s.names.size() > 65535) return "name count out of range";
    for (const auto& n : s.names)
        if (!valid_name(n)) return "bad node name";
    for (const auto& c : s.cells)
        if (c.name >= s.names.size()) return "name index out of range";
    return "";
}

}  // namespace

// Layout: magic, version, three edges, name count, each name after its length, four bytes per
// cell, then the checksum of all before it. One cell named "air" takes 14 + 5 + 4 + 4 = 27 bytes.
// Sizes are cut to 16 bits unchecked, so the schematic must have passed check_shape.
std::string encode_schematic(const Schematic& s) {
    std::string out(kMagic, 4);
    put16(out, kVersion);
    put16(out, uint16_t(s.size.x));
    put16(out, uint16_t(s.size.y));
    put16(out, uint16_t(s.size.z));
    put16(out, uint16_t(s.names.size()));
    for (const auto& n : s.names) {
        put16(out, uint16_t(n.size()));
        out += n;
    }
    out.reserve(out.size() + s.cells.size() * 4 + 4);
    for (const auto& c : s.cells) {
        put16(out, c.name);
        out.push_back(char(c.prob));
        out.push_back(char(c.param2));
    }
    // The checksum is computed before put32 appends to the string, so it does not cover itself.
    put32(out, crc32(out, out.size()));
    return out;
}

// Checks run from the outside in: length, magic, version, checksum, then the contents. An unknown
// version is thus reported as such, before the checksum is looked at.
Result<Schematic> decode_schematic(const std::string& bytes) {
    using R = Result<Schematic>;
    Reader r{bytes};
    // These 18 bytes cover the fixed fields up to the name count and the closing checksum, so the
    // reads of those need no further test.
    if (!r.has(4 + 2 + 6 + 2 + 4)) return R::failure("truncated header");
    if (bytes.compare(0, 4, kMagic, 4) != 0) return R::failure("not a schematic file (bad magic)");
    r.at = 4;
    uint16_t version = r.u16();
    if (version != kVersion) return R::failure("unsupported version " + std::to_string(version));
    uint32_t stored = uint32_t(uint8_t(bytes[bytes.size() - 4])) << 24 | uint32_t(uint8_t(bytes[bytes.size() - 3])) << 16 |
                      uint32_t(uint8_t(bytes[bytes.size() - 2])) << 8 | uint32_t(uint8_t(bytes[bytes.size() - 1]));
    if (crc32(bytes, bytes.size() - 4) != stored) return R::failure("checksum mismatch (damaged file)");
    Schematic s;
    s.size.x = r.u16();
    s.size.y = r.u16();
    s.size.z = r.u16();
    if (s.size.x < 1 || s.size.y < 1 || s.size.z < 1 || s.size.x > SCHEMATIC_MAX_EDGE ||
        s.size.y > SCHEMATIC_MAX_EDGE || s.size.z > SCHEMATIC_MAX_EDGE)
        return R::failure("size out of range");
    size_t volume = size_t(s.size.x) * s.size.y * s.size.z;
    if (volume > kMaxVolume) return R::failure("volume too large");
    uint16_t name_count = r.u16();
    if (name_count == 0) return R::failure("no node names");
    // Names and cells must end here, where the checksum begins. As r.at never passes this point,
    // the subtractions below do not wrap.
    size_t end = bytes.size() - 4;
    for (int i = 0; i < name_count; ++i) {
        if (end - r.at < 2) return R::failure("truncated name list");
        uint16_t len = r.u16();
        if (end - r.at < len) return R::failure("truncated name list");
        std::string name = bytes.substr(r.at, len);
        r.at += len;
        if (!valid_name(name)) return R::failure("bad node name");
        s.names.push_back(std::move(name));
    }
    // An exact match refuses surplus bytes as well as missing ones, and it comes before the cells
    // are allocated.
    if (end - r.at != volume * 4) return R::failure("cell data has the wrong length");
    s.cells.resize(volume);
    for (auto& c : s.cells) {
        c.name = r.u16();
        c.prob = r.u8();
        c.param2 = r.u8();
        if (c.name >= name_count) return R::failure("name index out of range");
    }
    return s;
}

Result<Schematic> load_schematic(const std::string& path) {
    auto data = read_file(path);
    if (!data) return Result<Schematic>::failure("schematic " + path + ": cannot read the file");
    auto s = decode_schematic(*data);
    if (!s) return Result<Schematic>::failure("schematic " + path + ": " + s.error());
    return s;
}

// A schematic that fails the check leaves the file untouched. The error pointer may be null.
bool write_schematic(const std::string& path, const Schematic& s, std::string* error) {
    std::string why = check_shape(s);
    if (!why.empty()) {
        if (error) *error = why;
        return false;
    }
    if (!write_file_atomic(path, encode_schematic(s))) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

// Reads "size x y z", "key c name [prob [param2]]" and "layer y" followed by one row per z. The
// size must precede the layers and a key must precede the rows using it, while layers may come in
// any order. "size 2 1 1", "key a air", "layer 0", "aa" make two cells of air.
Result<Schematic> parse_schematic_text(const std::string& text) {
    using R = Result<Schematic>;
    struct Key { uint16_t name; uint8_t prob; uint8_t param2; };
    std::map<char, Key> keys;
    std::map<std::string, uint16_t> name_ids;
    Schematic s;
    std::vector<bool> layer_seen;
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    auto fail = [&](const std::string& why) { return R::failure("line " + std::to_string(line_no) + ": " + why); };
    while (std::getline(in, line)) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string word;
        // Comments and empty lines are skipped between entries only. The rows of a layer are read
        // further down, so a row may begin with '#'.
        if (!(words >> word) || word[0] == '#') continue;
        if (word == "size") {
            // A non-empty layer_seen doubles as the sign that a size was given, as y is at least
            // 1.
            if (!layer_seen.empty()) return fail("size given twice");
            if (!(words >> s.size.x >> s.size.y >> s.size.z) || s.size.x < 1 || s.size.y < 1 || s.size.z < 1 ||
                s.size.x > SCHEMATIC_MAX_EDGE || s.size.y > SCHEMATIC_MAX_EDGE || s.size.z > SCHEMATIC_MAX_EDGE ||
                size_t(s.size.x) * s.size.y * s.size.z > kMaxVolume)
                return fail("size needs three edges from 1 to 1024");
            s.cells.assign(size_t(s.size.x) * s.size.y * s.size.z, {});
            layer_seen.assign(s.size.y, false);
        } else if (word == "key") {
            std::string ch, name;
            int prob = 255, param2 = 0;
            if (!(words >> ch >> name) || ch.size() != 1) return fail("key needs a character and a node name");
            // Whole numbers or nothing: a word that is not one is an error, never a 0.
            std::string num[3];
            // The third slot is there to notice one word too many.
            int count = 0;
            while (count < 3 && words >> num[count]) ++count;
            if (count == 3) return fail("too many words in a key line");
            for (int i = 0; i < count; ++i) {
                int* out = i == 0 ? &prob : &param2;
                auto r = std::from_chars(num[i].data(), num[i].data() + num[i].size(), *out);
                // The number must use up the whole word: "12x" stops at the x and is refused, as
                // is a value too large for int.
                if (r.ec != std::errc() || r.ptr != num[i].data() + num[i].size())
                    return fail("probability and param2 are 0..255");
            }
            if (prob < 0 || prob > 255 || param2 < 0 || param2 > 255) return fail("probability and param2 are 0..255");
            if (!valid_name(name)) return fail("bad node name");
            if (keys.count(ch[0])) return fail("key '" + ch + "' given twice");
            // Keys with the same node share one name index. Keys are single characters, so there
            // are at most 256 names and the index fits 16 bits.
            auto [it, added] = name_ids.emplace(name, uint16_t(s.names.size()));
            if (added) s.names.push_back(name);
            keys[ch[0]] = Key{it->second, uint8_t(prob), uint8_t(param2)};
        } else if (word == "layer") {
            int y;
            if (layer_seen.empty()) return fail("layer before size");
            if (!(words >> y) || y < 0 || y >= s.size.y) return fail("layer out of range");
            if (layer_seen[y]) return fail("layer given twice");
            layer_seen[y] = true;
            for (int z = 0; z < s.size.z; ++z) {
                if (!std::getline(in, line)) return fail("layer ends early");
                ++line_no;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // Rows are taken exactly as written, so trailing blanks count towards the length.
                if (int(line.size()) != s.size.x) return fail("row needs " + std::to_string(s.size.x) + " characters");
                for (int x = 0; x < s.size.x; ++x) {
                    auto k = keys.find(line[x]);
                    if (k == keys.end()) return fail(std::string("no key for '") + line[x] + "'");
                    s.cells[s.index(x, y, z)] = {k->second.name, k->second.prob, k->second.param2};
                }
            }
        } else {
            return fail("unknown word " + word);
        }
    }
    if (layer_seen.empty()) return R::failure("no size given");
    // A layer left out is an error, as its cells would otherwise keep their default values.
    for (int y = 0; y < s.size.y; ++y)
        if (!layer_seen[y]) return R::failure("layer " + std::to_string(y) + " missing");
    return s;
}

// Gives each distinct mix of name, probability and param2 its own character, in order of first
// use. Fails when the pool runs out, so some schematics have a binary form but no text form.
Result<std::string> schematic_to_text(const Schematic& s) {
    static const std::string pool =
        ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+*=%&@$!?:;,<>()[]{}|^~/";
    std::string why = check_shape(s);
    if (!why.empty()) return Result<std::string>::failure(why);
    std::map<uint32_t, char> chars;
    std::string out = "size " + std::to_string(s.size.x) + " " + std::to_string(s.size.y) + " " +
                      std::to_string(s.size.z) + "\n";
    for (const auto& c : s.cells) {
        // Packs the three fields without overlap: name 2, probability 255 and param2 1 make
        // 0x2FF01. The same packing finds the character again when the rows are written.
        uint32_t k = uint32_t(c.name) << 16 | uint32_t(c.prob) << 8 | c.param2;
        if (chars.count(k)) continue;
        if (chars.size() == pool.size()) return Result<std::string>::failure("too many kinds of cell for the text form");
        char ch = pool[chars.size()];
        chars[k] = ch;
        out += std::string("key ") + ch + " " + s.names[c.name] + " " + std::to_string(c.prob) + " " +
               std::to_string(c.param2) + "\n";
    }
    // Same order as parse_schematic_text reads: a row per z within each layer, x along the row.
    for (int y = 0; y < s.size.y; ++y) {
        out += "layer " + std::to_string(y) + "\n";
        for (int z = 0; z < s.size.z; ++z) {
            for (int x = 0; x < s.size.x; ++x) {
                const auto& c = s.cells[s.index(x, y, z)];
                out += chars[uint32_t(c.name) << 16 | uint32_t(c.prob) << 8 | c.param2];
            }
            out += '\n';
        }
    }
    return out;
}

// Gives the number of quarter turns, 0 for empty text. "random" is not known here, so callers deal
// with it first.
std::optional<int> parse_rotation(const std::string& text) {
    if (text == "0" || text.empty()) return 0;
    if (text == "90") return 1;
    if (text == "180") return 2;
    if (text == "270") return 3;
    return std::nullopt;
}

// Odd turns swap the x and z edges.
Pos rotated_size(Pos size, int q) {
    return (q & 1) ? Pos{size.z, size.y, size.x} : size;
}

// Takes the size before the turn and gives a position inside rotated_size. With x edge 3, z edge 2
// and q = 1, cell (0, 0) goes to (0, 2) and cell (2, 1) to (1, 0), inside a 2 by 3 base.
void rotate_xz(Pos size, int q, int x, int z, int* ox, int* oz) {
    switch (q & 3) {
        case 0: *ox = x; *oz = z; break;
        case 1: *ox = z; *oz = size.x - 1 - x; break;
        case 2: *ox = size.x - 1 - x; *oz = size.z - 1 - z; break;
        default: *ox = size.z - 1 - z; *oz = x; break;
    }
}

// Turns the direction held in the low bits of param2 and keeps the bits above them; other
// paramtype2 values pass through unchanged.
uint8_t rotate_param2(const std::string& paramtype2, uint8_t p2, int q) {
    q &= 3;
    if (q == 0) return p2;
    if (paramtype2 == "facedir" || paramtype2 == "colorfacedir") {
        int facing = p2 & 31;
        if (facing >= 4) return p2;  // tilted facings keep their state
        // With param2 33 and q = 3, facing 1 becomes (1 + 3) & 3 = 0 and the upper bits stay,
        // giving 32.
        return uint8_t((p2 & ~31) | ((facing + q) & 3));
    }
    if (paramtype2 == "wallmounted" || paramtype2 == "colorwallmounted") {
        // One quarter turn: +z -> +x -> -z -> -x -> +z (wallmounted 4, 2, 5, 3).
        static const uint8_t next[6] = {0, 1, 5, 4, 2, 3};
        int w = p2 & 7;
        // Values 6 and 7 have no entry in the table. Directions 0 and 1 map to themselves, and 4
        // turned twice goes through 2 to 5.
        if (w > 5) return p2;
        for (int i = 0; i < q; ++i) w = next[w];
        return uint8_t((p2 & ~7) | w);
    }
    return p2;
}

}  // namespace tv
