/*
 * Keeps named lists of item stacks, turning 1-based slot numbers into vector offsets. Setting a
 * size, a width or a whole list creates a missing list, while slot access and item operations
 * leave it missing. Adding, removing and searching resolve the requested name through the optional
 * lookup and compare it with slot names as stored. Stacks that count as empty are fully cleared
 * when stored, so leftover fields cannot make two equal lists differ.
 */
#include "engine/core/inventory.h"

#include <algorithm>

namespace tv {

namespace {

std::string resolved(const ItemLookup* items, const std::string& name) {
    return items ? items->resolve_alias(name) : name;
}

}  // namespace

int Inventory::get_size(const std::string& list) const {
    auto it = lists_.find(list);
    return it == lists_.end() ? 0 : int(it->second.slots.size());
}

void Inventory::set_size(const std::string& list, int size) {
    // A negative size counts as 0, since the cast to size_t would otherwise turn it into a huge
    // one.
    lists_[list].slots.resize(size_t(std::max(0, size)));
}

int Inventory::get_width(const std::string& list) const {
    auto it = lists_.find(list);
    return it == lists_.end() ? 0 : it->second.width;
}

void Inventory::set_width(const std::string& list, int width) { lists_[list].width = std::max(0, width); }

ItemStack Inventory::get_stack(const std::string& list, int index) const {
    auto it = lists_.find(list);
    if (it == lists_.end() || index < 1 || size_t(index) > it->second.slots.size()) return {};
    return it->second.slots[index - 1];
}

bool Inventory::set_stack(const std::string& list, int index, ItemStack stack) {
    auto it = lists_.find(list);
    // The test for index below 1 comes first, because a negative index cast to size_t would be
    // huge.
    if (it == lists_.end() || index < 1 || size_t(index) > it->second.slots.size()) return false;
    if (stack.empty()) stack.clear();
    it->second.slots[index - 1] = std::move(stack);
    return true;
}

std::vector<ItemStack> Inventory::get_list(const std::string& list) const {
    auto it = lists_.find(list);
    return it == lists_.end() ? std::vector<ItemStack>{} : it->second.slots;
}

void Inventory::set_list(const std::string& list, const std::vector<ItemStack>& stacks) {
    auto& l = lists_[list];
    l.slots = stacks;
    for (auto& s : l.slots)
        if (s.empty()) s.clear();
}

bool Inventory::is_empty(const std::string& list) const {
    auto it = lists_.find(list);
    if (it == lists_.end()) return true;
    return std::all_of(it->second.slots.begin(), it->second.slots.end(), [](const ItemStack& s) { return s.empty(); });
}

ItemStack Inventory::add_item(const std::string& list, ItemStack stack) {
    auto it = lists_.find(list);
    if (it == lists_.end() || stack.empty()) return stack;
    stack.name = resolved(items_, stack.name);
    auto& slots = it->second.slots;
    // Tops up matching stacks before any empty slot is used. With a limit of 99, adding 20 to a
    // slot of 90 puts 9 there and leaves 11 for the second pass.
    for (auto& s : slots) {
        if (stack.empty()) break;
        if (!s.empty() && s.same_item(stack)) stack = s.add_item(stack, items_);
    }
    for (auto& s : slots) {
        if (stack.empty()) break;
        if (s.empty()) stack = s.add_item(stack, items_);
    }
    return stack;
}

// Tries the add on a copy, so the answer follows the same rules as add_item. An empty stack has
// room even in a missing list.
bool Inventory::room_for_item(const std::string& list, const ItemStack& stack) const {
    Inventory copy = *this;
    return copy.add_item(list, stack).empty();
}

bool Inventory::contains_item(const std::string& list, const ItemStack& stack, bool match_meta) const {
    if (stack.empty()) return true;
    auto it = lists_.find(list);
    if (it == lists_.end()) return false;
    std::string name = resolved(items_, stack.name);
    // Counts across slots whatever their wear: a request for 50 is met by slots of 30 and 25.
    int have = 0;
    for (const auto& s : it->second.slots) {
        if (s.empty() || s.name != name) continue;
        if (match_meta && s.meta != stack.meta) continue;
        have += s.count;
        if (have >= stack.count) return true;
    }
    return false;
}

ItemStack Inventory::remove_item(const std::string& list, const ItemStack& stack) {
    auto it = lists_.find(list);
    if (it == lists_.end() || stack.empty()) return {};
    std::string name = resolved(items_, stack.name);
    ItemStack removed;
    auto& slots = it->second.slots;
    // Walks from the last slot and asks each for what is still missing. For 50 items, a last slot
    // of 30 is emptied and the one before gives 20.
    for (auto s = slots.rbegin(); s != slots.rend() && removed.count < stack.count; ++s) {
        if (s->empty() || s->name != name) continue;
        // Metadata narrows the match only when the request carries some.
        if (!stack.meta.empty() && s->meta != stack.meta) continue;
        ItemStack taken = s->take_item(stack.count - removed.count);
        if (removed.empty()) removed = taken;
        else removed.count += taken.count;
    }
    return removed;
}

}  // namespace tv
