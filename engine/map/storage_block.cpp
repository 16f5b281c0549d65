// The stored form of one block (layout in storage.h).
#include <cmath>
#include <zstd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "engine/map/storage.h"
#include "engine/registry/registry.h"

namespace tv {

namespace {

// Turns a MapBlock into its stored bytes and back. serialize_block gathers the body in a Writer,
// nodes first and then write_extras, and compress_body puts the header in front and packs the body
// into a zstd frame. deserialize_block checks header and frame before it allocates the body, then
// walks the same layout with a Reader. The two directions must change together: the layout has no
// field tags, so one byte out of step shifts all that follows. Calls on one thread share nothing
// but that thread's compression contexts.
constexpr char BLOCK_MAGIC[4] = {'T', 'V', 'M', 'B'};
// deserialize_block accepts this number and no other, so raising it makes blocks already stored
// unreadable unless the reader learns to take both.
constexpr uint8_t BLOCK_VERSION = 1;
// Four magic bytes and the version byte; the zstd frame starts at offset 5 in both directions.
constexpr size_t HEADER_SIZE = 5;
constexpr uint8_t FLAG_GENERATED = 1;
constexpr uint8_t FLAG_UNIFORM = 2;  // every node the same: one node instead of the planes
// A block's body is about 12 KiB plus its metadata; anything claiming more than this is
// damaged, and refusing it keeps a bad size field from asking for gigabytes.
constexpr unsigned long long MAX_BODY = 64ull << 20;
// The level can change without a new BLOCK_VERSION, because a zstd frame decodes the same way
// whatever level made it.
constexpr int COMPRESSION_LEVEL = 1;

// Appends values to a growing string, low byte first by shifting, so the bytes do not depend on
// the byte order of the machine.
class Writer {
public:
    std::string out;
    void u8(uint8_t v) { out.push_back(char(v)); }
    void u16(uint16_t v) { char b[2] = {char(v), char(v >> 8)}; out.append(b, 2); }
    void u32(uint32_t v) { char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; out.append(b, 4); }
    // The bits are copied, not converted, so every double survives. 1.0 is 0x3FF0000000000000 and
    // is written as six zero bytes, then F0, 3F.
    void f64(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void str16(const std::string& s) { u16(uint16_t(s.size())); out += s; }
    void str32(const std::string& s) { u32(uint32_t(s.size())); out += s; }
};

// Every read checks the remaining length; the first failure sticks.
class Reader {
public:
    // end_ is computed from p_, which works because p_ is declared first and members are
    // initialized in the order of their declaration.
    Reader(const char* p, size_t n) : p_(reinterpret_cast<const unsigned char*>(p)), end_(p_ + n) {}
    bool ok() const { return ok_; }
    bool at_end() const { return p_ == end_; }
    size_t left() const { return size_t(end_ - p_); }
    // Compares n with what is left instead of forming p_ + n, which for a huge n would point far
    // outside the buffer. After a failure even take(0) is refused.
    bool take(size_t n) {
        if (!ok_ || left() < n) return ok_ = false;
        return true;
    }
    // A failed read gives 0, here and in the wider reads, so a caller must ask ok() before it
    // relies on a value.
    uint8_t u8() { if (!take(1)) return 0; return *p_++; }
    uint16_t u16() {
        if (!take(2)) return 0;
        uint16_t v = uint16_t(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }
    uint32_t u32() {
        if (!take(4)) return 0;
        uint32_t v = uint32_t(p_[0]) | (uint32_t(p_[1]) << 8) | (uint32_t(p_[2]) << 16) | (uint32_t(p_[3]) << 24);
        p_ += 4;
        return v;
    }
    // The low half comes first, as Writer::f64 wrote it. The two u32 calls stand in separate
    // declarators, so their order is fixed.
    double f64() {
        uint64_t lo = u32(), hi = u32();
        uint64_t v = lo | (hi << 32);
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    // The length is checked before the string is made, so a damaged length costs no allocation.
    std::string bytes(size_t n) {
        if (!take(n)) return {};
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }
    std::string str16() { return bytes(u16()); }
    std::string str32() { return bytes(u32()); }
    // Hands out a pointer into the body without copying; it is valid only as long as the body
    // string lives. Null means too few bytes were left.
    const unsigned char* raw(size_t n) {
        if (!take(n)) return nullptr;
        const unsigned char* r = p_;
        p_ += n;
        return r;
    }

private:
    const unsigned char* p_;
    const unsigned char* end_;
    bool ok_ = true;
};

// Counts go before their items because the reader has no end marks. The order here is the one the
// metadata loop of deserialize_block expects. Slots are written by position, empty ones too, so
// each item returns to its own slot.
void write_meta(Writer& w, int index, const MetaTable& m) {
    w.u16(uint16_t(index));
    w.u32(uint32_t(m.fields.size()));
    for (const auto& [k, v] : m.fields) {
        w.str32(k);
        w.str32(v);
    }
    const auto& lists = m.inventory.lists();
    w.u32(uint32_t(lists.size()));
    for (const auto& [name, list] : lists) {
        w.str32(name);
        w.u32(uint32_t(list.slots.size()));
        w.u32(uint32_t(list.width));
        for (const ItemStack& st : list.slots) w.str32(st.to_string());
    }
}

// One compression context a thread, reused: a cache, it holds no state between blocks.
// The frame carries a checksum, so a changed byte is found rather than read as nodes.
ZSTD_CCtx* compressor() {
    // Parameters set on a context stay in force for each later ZSTD_compress2 call, so setting
    // them once is enough. The context is thread_local because serialize_blocks compresses on
    // several threads at once and a context serves one call at a time.
    struct Ctx {
        ZSTD_CCtx* c = ZSTD_createCCtx();
        Ctx() {
            ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, COMPRESSION_LEVEL);
            ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
        }
        ~Ctx() { ZSTD_freeCCtx(c); }
    };
    thread_local Ctx ctx;
    return ctx.c;
}

// The reading counterpart of compressor(): one context a thread, made on first use and freed when
// the thread ends.
ZSTD_DCtx* decompressor() {
    struct Ctx {
        ZSTD_DCtx* d = ZSTD_createDCtx();
        ~Ctx() { ZSTD_freeDCtx(d); }
    };
    thread_local Ctx ctx;
    return ctx.d;
}

// Metadata, timers and static objects: everything after the nodes.
void write_extras(Writer& w, const MapBlock& block) {
    // Sorted by node index so the same block always gives the same bytes.
    std::vector<int> keys;
    // The keys are gathered first because they have to be sorted and counted before anything is
    // written.
    for (const auto& [i, m] : block.meta)
        if (i >= 0 && i < NODES_PER_BLOCK) keys.push_back(i);  // no other index names a node
    std::sort(keys.begin(), keys.end());
    // At most 4096 indices pass the filter and each is there once, so the count fits in 16 bits.
    w.u16(uint16_t(keys.size()));
    for (int i : keys) write_meta(w, i, block.meta.at(i));
    // The same vector serves the timers next; keys left over from the metadata would ask for
    // timers that do not exist.
    keys.clear();
    for (const auto& [i, t] : block.timers)
        if (i >= 0 && i < NODES_PER_BLOCK) keys.push_back(i);
    std::sort(keys.begin(), keys.end());
    w.u16(uint16_t(keys.size()));
    for (int i : keys) {
        const NodeTimer& t = block.timers.at(i);
        w.u16(uint16_t(i));
        w.f64(t.timeout);
        w.f64(t.elapsed);
    }
    // Static objects have no node index to sort by, so they are written in the order the block
    // holds them, and read back in that order.
    w.u32(uint32_t(block.static_objects.size()));
    for (const StaticObject& o : block.static_objects) {
        w.str32(o.name);
        w.f64(o.pos.x);
        w.f64(o.pos.y);
        w.f64(o.pos.z);
        w.f64(o.yaw);
        w.str32(o.staticdata);
    }
}

// Reserves the largest size zstd can need, compresses straight behind the five header bytes and
// then cuts the string to the real length, so the frame is never copied. Failure is thrown, not
// returned; in serialize_blocks it travels to the calling thread as an exception_ptr.
std::string compress_body(const std::string& body) {
    std::string out(HEADER_SIZE + ZSTD_compressBound(body.size()), '\0');
    std::memcpy(out.data(), BLOCK_MAGIC, 4);
    out[4] = char(BLOCK_VERSION);
    size_t n = ZSTD_compress2(compressor(), out.data() + HEADER_SIZE, out.size() - HEADER_SIZE, body.data(), body.size());
    if (ZSTD_isError(n)) throw std::runtime_error(std::string("block compression failed: ") + ZSTD_getErrorName(n));
    out.resize(HEADER_SIZE + n);
    return out;
}

using BlockResult = Result<std::unique_ptr<MapBlock>>;

// Gives all refusals one prefix; the caller has to add which block it was, as the position is not
// in the message.
BlockResult damaged(const std::string& why) { return BlockResult::failure("damaged block data: " + why); }

}  // namespace

// Takes one of two paths: a block of identical nodes stores one node, any other block stores a
// name table and three planes. Both end in write_extras and compress_body. A uniform block named
// "air" with no extras has a body of 18 bytes: flags 1, count 2, name 2 + 3, params 2, and 8 for
// three zero counts.
std::string serialize_block(const MapBlock& block, const Registry& reg) {
    // The memcmp below compares the array with itself shifted by one node. Each node then equals
    // its neighbour, which holds only when all of them are equal.
    const MapNode* nodes = block.nodes().data();
    // Sky and deep stone: a block of one node is common and needs no planes.
    if (std::memcmp(nodes, nodes + 1, (NODES_PER_BLOCK - 1) * sizeof(MapNode)) == 0) {
        Writer w;
        w.u8(uint8_t((block.generated ? FLAG_GENERATED : 0) | FLAG_UNIFORM));
        w.u16(1);
        // An id the registry does not know has no name to ask for, so it is stored under the name
        // of CONTENT_UNKNOWN.
        w.str16(reg.name_of(nodes[0].content < reg.content_count() ? nodes[0].content : CONTENT_UNKNOWN));
        w.u8(nodes[0].param1);
        w.u8(nodes[0].param2);
        write_extras(w, block);
        return compress_body(w.out);
    }
    // Content ids of this run -> index in the block's own name table; ids past the
    // registry share the last slot and are stored as "unknown".
    const size_t cap = reg.content_count();
    // 0xFFFF marks a content not met yet. It cannot be a real index, since a block has at most
    // 4096 different contents. The extra slot at the end takes every id past the registry.
    std::vector<uint16_t> local(cap + 1, 0xFFFF);
    std::vector<content_t> used;
    uint16_t* local_index = local.data();
    // Gives a content its index in order of first appearance. With nodes 7, 7, 3, 7 the table
    // becomes {7, 3} and the indices 0, 0, 1, 0.
    auto index_of = [&](content_t id) {
        size_t slot = id < cap ? id : cap;
        uint16_t v = local_index[slot];
        if (v == 0xFFFF) [[unlikely]] {
            v = local_index[slot] = uint16_t(used.size());
            used.push_back(slot == cap ? CONTENT_UNKNOWN : content_t(slot));
        }
        return v;
    };
    // One pass over the nodes into planes; neighbours mostly share a content, so the
    // previous node's index is reused without a lookup.
    uint16_t content_index[NODES_PER_BLOCK];
    // All param1 values come first and all param2 values after them, as in the stored form, so one
    // memcpy at the end writes both planes.
    unsigned char params[2 * NODES_PER_BLOCK];
    content_t prev_id = nodes[0].content;
    // Node 0 is looked up before the loops, so it always gets index 0 and prev_index is valid from
    // the first comparison on.
    uint16_t prev_index = index_of(prev_id);
#ifdef __SSE2__
    // Sixteen nodes at a time: the params are split out with shifts and packs, and a run
    // of sixteen equal contents is written without a lookup.
    static_assert(sizeof(MapNode) == 4 && offsetof(MapNode, param1) == 2 && offsetof(MapNode, param2) == 3);
    // Seen as a little-endian 32-bit number a node is content + (param1 << 16) + (param2 << 24).
    // Content 5 with params 0x0F and 0x02 is 0x020F0005; the shifts and masks below take it apart.
    const __m128i low16 = _mm_set1_epi32(0xFFFF), low8 = _mm_set1_epi32(0xFF);
    for (int i = 0; i < NODES_PER_BLOCK; i += 16) {
        const __m128i* src = reinterpret_cast<const __m128i*>(nodes + i);
        __m128i v0 = _mm_loadu_si128(src), v1 = _mm_loadu_si128(src + 1);
        __m128i v2 = _mm_loadu_si128(src + 2), v3 = _mm_loadu_si128(src + 3);
        auto p1 = [&](__m128i v) { return _mm_and_si128(_mm_srli_epi32(v, 16), low8); };
        auto p2 = [&](__m128i v) { return _mm_srli_epi32(v, 24); };
        // Two rounds of packing bring sixteen 32-bit values down to sixteen bytes in node order.
        // The packs saturate, but nothing here exceeds 255, so no value is altered.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(params + i),
                         _mm_packus_epi16(_mm_packs_epi32(p1(v0), p1(v1)), _mm_packs_epi32(p1(v2), p1(v3))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(params + NODES_PER_BLOCK + i),
                         _mm_packus_epi16(_mm_packs_epi32(p2(v0), p2(v1)), _mm_packs_epi32(p2(v2), p2(v3))));
        // Compares with the content of the last node before this group, so a long run stays on the
        // fast path across groups.
        __m128i prev = _mm_set1_epi32(prev_id);
        __m128i eq = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(v0, low16), prev),
                                                 _mm_cmpeq_epi32(_mm_and_si128(v1, low16), prev)),
                                   _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(v2, low16), prev),
                                                 _mm_cmpeq_epi32(_mm_and_si128(v3, low16), prev)));
        // The mask has one bit for each byte; 0xFFFF means that all sixteen contents equal
        // prev_id.
        if (_mm_movemask_epi8(eq) == 0xFFFF) {
            __m128i idx = _mm_set1_epi16(short(prev_index));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(content_index + i), idx);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(content_index + i + 8), idx);
        } else {
            // At least one node differs. prev_id and prev_index are carried on from here, so the
            // next group compares with the content this one ended on.
            for (int k = i; k < i + 16; ++k) {
                content_t id = nodes[k].content;
                if (id != prev_id) {
                    prev_id = id;
                    prev_index = index_of(id);
                }
                content_index[k] = prev_index;
            }
        }
    }
#else
    {
        // Without SSE2 the same arrays are filled node by node; both ways must give the same
        // bytes, or a block would depend on the machine that saved it.
        for (int i = 0; i < NODES_PER_BLOCK; ++i) {
            MapNode n = nodes[i];
            if (n.content != prev_id) {
                prev_id = n.content;
                prev_index = index_of(prev_id);
            }
            content_index[i] = prev_index;
            params[i] = n.param1;
            params[NODES_PER_BLOCK + i] = n.param2;
        }
    }
#endif

    Writer w;
    // Room for the wide form, 4 bytes a node, plus a guess for names and extras; a longer body
    // merely reallocates.
    w.out.reserve(4 * NODES_PER_BLOCK + 64 * used.size() + 256);
    w.u8(block.generated ? FLAG_GENERATED : 0);
    w.u16(uint16_t(used.size()));
    // Written in the order the indices were given out, so index k of the planes means the k-th
    // name.
    for (content_t id : used) w.str16(reg.name_of(id));
    size_t at = w.out.size();
    // 256 names still fit in one byte, as the indices run from 0 to 255. deserialize_block makes
    // the same choice from the name count, so the two limits must stay equal.
    bool wide = used.size() > 256;
    // Grows the string once for all planes: 3 bytes a node make 12288, 4 make 16384. The pointer
    // is taken after this, and nothing may be appended until the planes are written, since a
    // reallocation would leave it dangling.
    w.out.resize(at + (wide ? 4 : 3) * NODES_PER_BLOCK);
    // Through a plain pointer: writes into the string's own bytes would make the compiler
    // reload its data pointer on every node.
    unsigned char* dst = reinterpret_cast<unsigned char*>(w.out.data()) + at;
    if (!wide) {
        for (int i = 0; i < NODES_PER_BLOCK; ++i) dst[i] = uint8_t(content_index[i]);
        dst += NODES_PER_BLOCK;
    } else {
        for (int i = 0; i < NODES_PER_BLOCK; ++i) {
            dst[2 * i] = uint8_t(content_index[i]);
            dst[2 * i + 1] = uint8_t(content_index[i] >> 8);
        }
        dst += 2 * NODES_PER_BLOCK;
    }
    std::memcpy(dst, params, sizeof params);

    write_extras(w, block);
    return compress_body(w.out);
}

// Every fault found in the data returns a failure, and the half-built block is freed with it. The
// checks go from cheap to costly: header, stated sizes, decompression, and then each field as it
// is read.
Result<std::unique_ptr<MapBlock>> deserialize_block(Pos blockpos, const std::string& data, Registry& reg) {
    if (data.size() < HEADER_SIZE) return damaged("only " + std::to_string(data.size()) + " bytes");
    if (std::memcmp(data.data(), BLOCK_MAGIC, 4) != 0) return damaged("wrong magic");
    if (uint8_t(data[4]) != BLOCK_VERSION) return damaged("unknown version " + std::to_string(uint8_t(data[4])));

    const char* frame = data.data() + HEADER_SIZE;
    size_t frame_size = data.size() - HEADER_SIZE;
    // The frame states its content size because it was compressed in one call; a frame without one
    // was not written by compress_body.
    unsigned long long body_size = ZSTD_getFrameContentSize(frame, frame_size);
    if (body_size == ZSTD_CONTENTSIZE_ERROR || body_size == ZSTD_CONTENTSIZE_UNKNOWN) return damaged("bad compressed frame");
    // Must stand before the body is allocated, as the size is still only a claim. The limit is
    // 67108864 bytes.
    if (body_size > MAX_BODY) return damaged("claims " + std::to_string(body_size) + " bytes");
    // Asks for exactly one frame. ZSTD_decompressDCtx would go on into a second frame, and bytes
    // left behind the first would otherwise be reported less clearly. An error code from zstd
    // differs from frame_size too and is refused here.
    if (ZSTD_findFrameCompressedSize(frame, frame_size) != frame_size) return damaged("compressed frame has the wrong length");
    std::string body(size_t(body_size), '\0');
    size_t got = ZSTD_decompressDCtx(decompressor(), body.data(), body.size(), frame, frame_size);
    if (ZSTD_isError(got)) return damaged(std::string("decompression failed: ") + ZSTD_getErrorName(got));
    if (got != body_size) return damaged("decompressed size differs from the stated one");

    Reader r(body.data(), body.size());
    auto block = std::make_unique<MapBlock>(blockpos);
    uint8_t flags = r.u8();
    // An unknown bit could mean a layout this reader does not know, so it is refused rather than
    // ignored.
    if (flags & ~(FLAG_GENERATED | FLAG_UNIFORM)) return damaged("unknown flags");
    block->generated = (flags & FLAG_GENERATED) != 0;
    uint16_t name_count = r.u16();
    // Zero names would leave the nodes nothing to point at, and more than 4096 cannot all be used
    // by 4096 nodes.
    if (!r.ok() || name_count == 0 || name_count > NODES_PER_BLOCK) return damaged("bad node name count");
    if ((flags & FLAG_UNIFORM) && name_count != 1) return damaged("a block of one node with several names");
    std::vector<content_t> ids(name_count);
    for (auto& id : ids) {
        std::string name = r.str16();
        if (!r.ok() || name.empty()) return damaged("bad node name table");
        id = reg.id_of(name);
    }
    auto& nodes = block->nodes();
    if (flags & FLAG_UNIFORM) {
        // Braces evaluate from left to right, so param1 is read before param2; a call with
        // parentheses would not promise that. If the bytes are missing both become 0 and the check
        // at the end refuses the block.
        MapNode n{ids[0], r.u8(), r.u8()};
        nodes.fill(n);
    } else {
        // Contents through the name table first, then woven with the params.
        content_t content[NODES_PER_BLOCK];
        if (name_count <= 256) {
            const unsigned char* c = r.raw(NODES_PER_BLOCK);
            if (!c) return damaged("truncated node contents");
            // The bound is checked once, on the largest index, so the mapping runs without
            // a branch.
            unsigned top = 0;
#ifdef __SSE2__
            __m128i m = _mm_setzero_si128();
            for (int i = 0; i < NODES_PER_BLOCK; i += 16)
                m = _mm_max_epu8(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i)));
            alignas(16) unsigned char lanes[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), m);
            for (unsigned char v : lanes) top = std::max<unsigned>(top, v);
#else
            for (int i = 0; i < NODES_PER_BLOCK; ++i) top = std::max<unsigned>(top, c[i]);
#endif
            // Must come before the mapping, which indexes the table unchecked. With 3 names the
            // largest index allowed is 2.
            if (top >= name_count) return damaged("node content outside the name table");
            const content_t* table = ids.data();
            for (int i = 0; i < NODES_PER_BLOCK; ++i) content[i] = table[c[i]];
        } else {
            const unsigned char* c = r.raw(2 * NODES_PER_BLOCK);
            if (!c) return damaged("truncated node contents");
            for (int i = 0; i < NODES_PER_BLOCK; ++i) {
                // Two bytes, low one first. The wide form is rare, so each index is checked on its
                // own.
                unsigned v = c[2 * i] | (c[2 * i + 1] << 8);
                if (v >= name_count) return damaged("node content outside the name table");
                content[i] = ids[v];
            }
        }
        const unsigned char* p = r.raw(2 * NODES_PER_BLOCK);
        if (!p) return damaged("truncated node params");
#ifdef __SSE2__
        __m128i* out = reinterpret_cast<__m128i*>(nodes.data());
        for (int i = 0; i < NODES_PER_BLOCK; i += 16, out += 4) {
            // Undoes the split of the writer: the first unpack pairs the params to param1 +
            // (param2 << 8), the second puts the content below them. 5, 0x0F and 0x02 become
            // 0x020F0005 again, the memory layout of a MapNode.
            __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + NODES_PER_BLOCK + i));
            __m128i lo = _mm_unpacklo_epi8(p1, p2), hi = _mm_unpackhi_epi8(p1, p2);
            __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(content + i));
            __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(content + i + 8));
            _mm_storeu_si128(out, _mm_unpacklo_epi16(c0, lo));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(c0, lo));
            _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(c1, hi));
            _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(c1, hi));
        }
#else
        for (int i = 0; i < NODES_PER_BLOCK; ++i) nodes[i] = MapNode{content[i], p[i], p[NODES_PER_BLOCK + i]};
#endif
    }

    uint16_t meta_count = r.u16();
    // Each loop over a stored count also stops at the first failed read, so a wild count cannot
    // keep it running past the end of the data.
    for (int m = 0; m < meta_count && r.ok(); ++m) {
        uint16_t index = r.u16();
        // A second entry for the same node is refused; the writer never makes one, and merging the
        // two would hide the damage.
        if (index >= NODES_PER_BLOCK || block->meta.count(index)) return damaged("bad metadata position");
        MetaTable& t = block->meta[index];
        t.inventory.set_item_lookup(&reg);
        uint32_t field_count = r.u32();
        for (uint32_t f = 0; f < field_count && r.ok(); ++f) {
            // The key needs a statement of its own: in an assignment the right side is evaluated
            // first, so reading both in one line would take the value for the key.
            std::string key = r.str32();
            t.fields[key] = r.str32();
        }
        uint32_t list_count = r.u32();
        for (uint32_t l = 0; l < list_count && r.ok(); ++l) {
            std::string name = r.str32();
            uint32_t size = r.u32();
            uint32_t width = r.u32();
            // Each slot takes at least its 4-byte length, so a wild size is caught here.
            if (!r.ok() || size > r.left() / 4 || width > size || t.inventory.has_list(name)) return damaged("bad inventory list");
            InvList& list = t.inventory.lists()[name];
            // Fits an int: width is at most size, and size at most a quarter of a body of 64 MiB,
            // which is 16777216.
            list.width = int(width);
            list.slots.resize(size);
            for (auto& st : list.slots) {
                std::string text = r.str32();
                // An empty string is an empty slot, and resize has already made one.
                if (text.empty()) continue;
                st = ItemStack::from_string(text);
                // Text that was not empty has to give an item; an empty stack here means the
                // string could not be read as one.
                if (st.empty()) return damaged("bad item string in an inventory");
                st.name = reg.resolve_alias(st.name);
            }
        }
    }
    uint16_t timer_count = r.u16();
    for (int t = 0; t < timer_count && r.ok(); ++t) {
        uint16_t index = r.u16();
        NodeTimer timer;
        timer.timeout = r.f64();
        timer.elapsed = r.f64();
        if (index >= NODES_PER_BLOCK || block->timers.count(index)) return damaged("bad timer position");
        // A NaN or an infinity is a valid bit pattern for f64, so the Reader lets it through and
        // it has to be caught here.
        if (!std::isfinite(timer.timeout) || !std::isfinite(timer.elapsed)) return damaged("bad timer time");
        block->timers[index] = timer;
    }
    uint32_t object_count = r.u32();
    // The smallest object takes 40 bytes: two string lengths of 4 and four doubles of 8. With 100
    // bytes left at most 2 are possible. This guards the reserve that follows.
    if (object_count > r.left() / 40) return damaged("bad static object count");
    block->static_objects.reserve(object_count);
    for (uint32_t o = 0; o < object_count && r.ok(); ++o) {
        StaticObject obj;
        obj.name = r.str32();
        obj.pos.x = r.f64();
        obj.pos.y = r.f64();
        obj.pos.z = r.f64();
        obj.yaw = r.f64();
        obj.staticdata = r.str32();
        // Nothing stands beyond the world's edge (31000, and the edge block's last nodes):
        // a number past it, or not a number, is damage, not a place to go.
        constexpr double LIMIT = 31000 + 16;
        auto in = [](double v) { return v >= -LIMIT && v <= LIMIT; };  // false for NaN
        // ok() goes first so that values from a cut-off read are reported as truncated, not as a
        // bad position.
        if (r.ok() && (!in(obj.pos.x) || !in(obj.pos.y) || !in(obj.pos.z) || !std::isfinite(obj.yaw)))
            return damaged("static object \"" + obj.name + "\" beyond the world's edge or with a bad number");
        block->static_objects.push_back(std::move(obj));
    }
    // The one check for all short reads the loops left unreported. It precedes at_end(), because
    // after a failed read the remaining bytes say nothing useful.
    if (!r.ok()) return damaged("truncated");
    if (!r.at_end()) return damaged("unexpected bytes after the block");
    return block;
}

}  // namespace tv
