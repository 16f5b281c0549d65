#pragma once
// Item stacks and item strings ("default:wood 4", "default:pick_steel 1 32768").
#include <map>
#include <string>

namespace tv {

class ItemLookup;  // answers stack_max and whether a name is a tool; the Registry is one

constexpr int DEFAULT_STACK_MAX = 99;
constexpr int WEAR_MAX = 65535;

struct ItemStack {
    std::string name;
    int count = 0;
    int wear = 0;                               // 0..65535; tools only
    std::map<std::string, std::string> meta;    // item metadata

    ItemStack() = default;
    ItemStack(std::string n, int c = 1, int w = 0) : name(std::move(n)), count(c), wear(w) {
        if (name.empty() || count <= 0) clear();
    }
    // Parses an item string; an empty or malformed one gives the empty stack.
    static ItemStack from_string(const std::string& s);
    // "name", "name count" or "name count wear"; a stack with metadata always writes count
    // and wear, then the metadata as a serialized table of texts without the leading
    // "return ": `default:book 1 0 {text = "hello", title = "A \"B\""}`.
    std::string to_string() const;

    bool empty() const { return name.empty() || count <= 0; }
    void clear() { name.clear(); count = 0; wear = 0; meta.clear(); }
    int stack_max(const ItemLookup* items) const;
    int free_space(const ItemLookup* items) const;
    // Adds as much of `other` as fits; returns what is left over.
    ItemStack add_item(ItemStack other, const ItemLookup* items);
    bool item_fits(const ItemStack& other, const ItemLookup* items) const;
    // Takes up to n items; returns what was taken.
    ItemStack take_item(int n = 1);
    ItemStack peek_item(int n = 1) const;
    // Adds wear; a tool worn past 65535 breaks (the stack empties). Returns false if it broke.
    bool add_wear(int amount);
    bool same_item(const ItemStack& o) const { return name == o.name && wear == o.wear && meta == o.meta; }
    friend bool operator==(const ItemStack&, const ItemStack&) = default;
};

class ItemLookup {
public:
    virtual ~ItemLookup() = default;
    virtual int stack_max_of(const std::string& name) const = 0;
    virtual std::string resolve_alias(const std::string& name) const = 0;
};

}  // namespace tv
