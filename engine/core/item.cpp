/*
 * Parses and prints item strings and moves counts between stacks. Parsing reads name, count, wear
 * and metadata in that order and gives the empty stack at the first bad field; printing leaves out
 * trailing defaults. Adding and taking never lose items: the leftover or the taken part is
 * returned to the caller. A stack that reaches zero is cleared, so no name or metadata lingers.
 */
#include "engine/core/item.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "engine/core/serialize.h"

namespace tv {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Moves i past the token. At the end of the text the token is empty, which the parser reads as a
// field left out.
std::string next_token(const std::string& s, size_t& i) {
    while (i < s.size() && is_space(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !is_space(s[i])) ++i;
    return s.substr(start, i - start);
}

bool parse_int(const std::string& tok, int lo, int hi, int& out) {
    if (tok.empty()) return false;
    long long v = 0;
    auto r = std::from_chars(tok.data(), tok.data() + tok.size(), v);
    // Parsing stops at the first character that is not a digit, so the pointer check refuses
    // "12x".
    if (r.ec != std::errc() || r.ptr != tok.data() + tok.size()) return false;
    if (v < lo || v > hi) return false;
    out = int(v);
    return true;
}

}  // namespace

ItemStack ItemStack::from_string(const std::string& s) {
    size_t i = 0;
    ItemStack st;
    st.name = next_token(s, i);
    if (st.name.empty()) return {};
    st.count = 1;
    std::string tok = next_token(s, i);
    if (tok.empty()) return st;
    if (!parse_int(tok, 1, 65535, st.count)) return {};
    tok = next_token(s, i);
    if (tok.empty()) return st;
    if (!parse_int(tok, 0, WEAR_MAX, st.wear)) return {};
    while (i < s.size() && is_space(s[i])) ++i;
    if (i == s.size()) return st;
    auto meta = deserialize(s.substr(i));
    // Metadata is keyed by text, so a table with list entries is refused.
    if (!meta || !meta->is_table() || !meta->as_table().list.empty()) return {};
    for (const auto& [k, v] : meta->as_table().fields) {
        if (v.is_string()) st.meta[k] = v.as_string();
        else if (v.is_number()) st.meta[k] = format_number(v.as_number());
        else return {};
    }
    return st;
}

std::string ItemStack::to_string() const {
    if (empty()) return "";
    std::string out = name;
    // Fields are read by place, so wear forces the count to be written: one tool with wear 300
    // ends in " 1 300".
    if (count == 1 && wear == 0 && meta.empty()) return out;
    out += ' ' + std::to_string(count);
    if (wear == 0 && meta.empty()) return out;
    out += ' ' + std::to_string(wear);
    if (meta.empty()) return out;
    Table t;
    for (const auto& [k, v] : meta) t.fields[k] = Value(v);
    auto text = serialize(Value(std::move(t)));  // text values only, so never refused
    out += ' ' + text->substr(7);                // without the leading "return "
    return out;
}

int ItemStack::stack_max(const ItemLookup* items) const {
    if (empty()) return DEFAULT_STACK_MAX;
    int m = items ? items->stack_max_of(name) : DEFAULT_STACK_MAX;
    // At least 1, so a limit of 0 or less from the lookup still lets a single item be stored.
    return std::max(1, m);
}

int ItemStack::free_space(const ItemLookup* items) const {
    if (empty()) return DEFAULT_STACK_MAX;
    // A stack may already hold more than its limit; it then has no room rather than negative room.
    return std::max(0, stack_max(items) - count);
}

ItemStack ItemStack::add_item(ItemStack other, const ItemLookup* items) {
    if (other.empty()) return {};
    if (items) other.name = items->resolve_alias(other.name);
    if (empty()) {
        // The limit comes from other, as this stack has no name yet. With a limit of 99, adding
        // 200 stores 99 and returns 101.
        int room = other.stack_max(items);
        int moved = std::min(room, other.count);
        *this = other;
        count = moved;
        other.count -= moved;
        if (other.count <= 0) other.clear();
        return other;
    }
    // Different wear or metadata also refuses the merge, and the whole stack comes back.
    if (!same_item(other)) return other;
    int moved = std::min(free_space(items), other.count);
    count += moved;
    other.count -= moved;
    if (other.count <= 0) other.clear();
    return other;
}

bool ItemStack::item_fits(const ItemStack& other, const ItemLookup* items) const {
    ItemStack copy = *this;
    return copy.add_item(other, items).empty();
}

// Asking for more than is held takes everything: 10 from a stack of 4 returns 4 and clears this
// one.
ItemStack ItemStack::take_item(int n) {
    ItemStack taken = peek_item(n);
    count -= taken.count;
    if (count <= 0) clear();
    return taken;
}

ItemStack ItemStack::peek_item(int n) const {
    if (n <= 0 || empty()) return {};
    ItemStack taken = *this;
    taken.count = std::min(n, count);
    return taken;
}

bool ItemStack::add_wear(int amount) {
    if (empty()) return false;
    // Summed in 64 bits so that a large amount cannot overflow int.
    int64_t w = int64_t(wear) + amount;
    // Wear of exactly 65535 survives: 65000 plus 535 stays, plus 536 breaks. A negative amount
    // repairs, down to 0 at the lowest.
    if (w > WEAR_MAX) {
        clear();
        return false;
    }
    wear = int(std::max<int64_t>(0, w));
    return true;
}

}  // namespace tv
