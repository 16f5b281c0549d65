#pragma once
// Named inventory lists. Slot indices in this API are 1-based, as players and forms count
// them; index 0 and indices past the size are refused (empty stack / false).
#include <map>
#include <string>
#include <vector>
#include "engine/core/item.h"

namespace tv {

struct InvList {
    std::vector<ItemStack> slots;
    int width = 0;
};

class Inventory {
public:
    explicit Inventory(const ItemLookup* items = nullptr) : items_(items) {}
    void set_item_lookup(const ItemLookup* items) { items_ = items; }
    const ItemLookup* item_lookup() const { return items_; }

    bool has_list(const std::string& list) const { return lists_.count(list) > 0; }
    int get_size(const std::string& list) const;
    // Creates the list when missing; shrinking drops the slots past the new size.
    void set_size(const std::string& list, int size);
    int get_width(const std::string& list) const;
    void set_width(const std::string& list, int width);
    void delete_list(const std::string& list) { lists_.erase(list); }

    ItemStack get_stack(const std::string& list, int index) const;
    bool set_stack(const std::string& list, int index, ItemStack stack);
    std::vector<ItemStack> get_list(const std::string& list) const;
    void set_list(const std::string& list, const std::vector<ItemStack>& stacks);
    bool is_empty(const std::string& list) const;

    // Fills matching stacks first, then empty slots; returns the leftover.
    ItemStack add_item(const std::string& list, ItemStack stack);
    bool room_for_item(const std::string& list, const ItemStack& stack) const;
    // match_meta false: metadata is ignored when matching.
    bool contains_item(const std::string& list, const ItemStack& stack, bool match_meta = false) const;
    // Removes up to stack.count items of that name from the end of the list; returns them.
    ItemStack remove_item(const std::string& list, const ItemStack& stack);

    const std::map<std::string, InvList>& lists() const { return lists_; }
    std::map<std::string, InvList>& lists() { return lists_; }
    void clear() { lists_.clear(); }
    friend bool operator==(const Inventory& a, const Inventory& b) { return a.lists_ == b.lists_; }

private:
    const ItemLookup* items_;
    std::map<std::string, InvList> lists_;
};

inline bool operator==(const InvList& a, const InvList& b) { return a.slots == b.slots && a.width == b.width; }

}  // namespace tv
