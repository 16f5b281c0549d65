/*
 * Implements lookup, deep copy and deep equality for values whose tables are held by shared
 * pointer. Because such tables can be shared or contain themselves, the copy and the comparison
 * are recursive helpers that carry a record of the tables already met. The public functions start
 * each call with an empty record.
 */
#include "engine/core/value.h"

#include <unordered_map>
#include <utility>
#include <set>

namespace tv {

namespace {

// Lookups return references, so a miss needs an object that outlives the call.
const Value NIL;

// Shared sub-tables stay shared and cycles stay cycles in the copy.
Value copy_of(const Value& v, std::unordered_map<const Table*, Value::TablePtr>& done) {
    if (!v.is_table()) return v;
    const Table* src = v.table_ptr().get();
    if (auto it = done.find(src); it != done.end()) return Value(it->second);
    auto dst = std::make_shared<Table>();
    // Must be recorded before the children are copied: a child that points back to src then finds
    // dst, where it would otherwise recurse without end.
    done[src] = dst;
    dst->list.reserve(src->list.size());
    for (const Value& e : src->list) dst->list.push_back(copy_of(e, done));
    for (const auto& [k, e] : src->fields) dst->fields.emplace(k, copy_of(e, done));
    return Value(dst);
}

// Pairs already being compared count as equal, so cyclic tables terminate.
bool equal(const Value& a, const Value& b, std::set<std::pair<const Table*, const Table*>>& seen) {
    // Past this check both are tables or neither is, so the kinds below need testing on one side
    // only.
    if (a.is_table() != b.is_table()) return false;
    if (!a.is_table()) {
        if (a.is_nil()) return b.is_nil();
        if (a.is_bool()) return b.is_bool() && a.as_bool() == b.as_bool();
        if (a.is_number()) return b.is_number() && a.as_number() == b.as_number();
        return b.is_string() && a.as_string() == b.as_string();
    }
    const Table* ta = a.table_ptr().get();
    const Table* tb = b.table_ptr().get();
    // Makes a table equal to itself even if it holds a NaN, which as a plain number equals
    // nothing.
    if (ta == tb) return true;
    // Pairs stay in the set after their comparison. That hides no difference, because the first
    // one found returns false through all levels.
    if (!seen.insert({ta, tb}).second) return true;
    if (ta->list.size() != tb->list.size() || ta->fields.size() != tb->fields.size()) return false;
    for (size_t i = 0; i < ta->list.size(); ++i)
        if (!equal(ta->list[i], tb->list[i], seen)) return false;
    // Both maps are sorted by key, so equal tables can be walked in step. The sizes were compared
    // above, so ib cannot run past the end.
    auto ib = tb->fields.begin();
    for (const auto& [k, e] : ta->fields) {
        if (k != ib->first || !equal(e, ib->second, seen)) return false;
        ++ib;
    }
    return true;
}

}  // namespace

Value::Value(Table t) : v_(std::make_shared<Table>(std::move(t))) {}

// The reference points into the table, so it must not be kept beyond the removal of the key or the
// end of the table.
const Value& Value::operator[](const std::string& key) const {
    if (!is_table()) return NIL;
    const auto& f = as_table().fields;
    auto it = f.find(key);
    return it == f.end() ? NIL : it->second;
}

const Value& Value::at(size_t index1) const {
    // Zero is refused first, since index1 - 1 would wrap around to a huge index.
    if (!is_table() || index1 == 0) return NIL;
    const auto& l = as_table().list;
    return index1 <= l.size() ? l[index1 - 1] : NIL;
}

Value Value::deep_copy() const {
    std::unordered_map<const Table*, TablePtr> done;
    return copy_of(*this, done);
}

bool operator==(const Value& a, const Value& b) {
    std::set<std::pair<const Table*, const Table*>> seen;
    return equal(a, b, seen);
}

Value make_table() { return Value(std::make_shared<Table>()); }

}  // namespace tv
