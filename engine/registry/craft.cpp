// Craft queries of the Registry: shaped, shapeless, tool repair, cooking and fuel.
#include <algorithm>
#include <cmath>

#include "engine/registry/registry.h"

namespace tv {

namespace {

struct Cell {
    int index;  // into the grid
    std::string name;
};

// Tells whether item `have` satisfies the recipe entry `want`. A group entry may list several
// groups separated by commas, and the item must be in all of them. Only `want` has its alias
// resolved here, so callers must pass `have` already resolved, as the get_ methods do.
bool cell_matches(const Registry& reg, const std::string& want, const std::string& have) {
    if (want.rfind("group:", 0) == 0) {
        std::string groups = want.substr(6);
        size_t start = 0;
        // For "wood,stick" the first comma is at 4, giving "wood"; the next search finds none and
        // takes the rest, "stick", after which start is past the end. Empty pieces are skipped.
        while (start <= groups.size()) {
            size_t comma = groups.find(',', start);
            if (comma == std::string::npos) comma = groups.size();
            std::string g = groups.substr(start, comma - start);
            if (!g.empty() && !reg.item_in_group(have, g)) return false;
            start = comma + 1;
        }
        return true;
    }
    return reg.resolve_alias(want) == have;
}

// Grid and recipe are compared inside the bounding boxes of their filled cells, so a recipe
// matches at any offset and every cell outside it must be empty.
struct Bounds {
    // The extreme starting values let the first add() set all four sides. x1 stays -1 until then,
    // which is what empty() tests; w() and h() mean nothing before that.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    void add(int x, int y) { x0 = std::min(x0, x); y0 = std::min(y0, y); x1 = std::max(x1, x); y1 = std::max(y1, y); }
    bool empty() const { return x1 < 0; }
    int w() const { return x1 - x0 + 1; }
    int h() const { return y1 - y0 + 1; }
};

// Only the offset is free: a recipe that is mirrored or turned in the grid does not match. Names
// in `grid` are resolved, with an empty string for an empty cell.
bool shaped_matches(const Registry& reg, const CraftRecipe& r, const std::vector<std::string>& grid, int width) {
    Bounds rb, gb;
    for (size_t y = 0; y < r.recipe.size(); ++y)
        for (size_t x = 0; x < r.recipe[y].size(); ++x)
            if (!r.recipe[y][x].empty()) rb.add(int(x), int(y));
    // The grid is stored row by row: with width 3, index 5 is column 2 of row 1.
    for (size_t i = 0; i < grid.size(); ++i)
        if (!grid[i].empty()) gb.add(int(i) % width, int(i) / width);
    // Equal box sizes are what allow one pair of offsets to walk both boxes below.
    if (rb.empty() || gb.empty() || rb.w() != gb.w() || rb.h() != gb.h()) return false;
    for (int dy = 0; dy < rb.h(); ++dy) {
        for (int dx = 0; dx < rb.w(); ++dx) {
            const auto& row = r.recipe[rb.y0 + dy];
            size_t rx = size_t(rb.x0 + dx);
            // Recipe rows may differ in length; a cell past the end of a short row counts as
            // empty.
            const std::string want = rx < row.size() ? row[rx] : std::string();
            // Example with width 3: a recipe one wide and two high, laid in cells 4 and 7, has its
            // grid box at column 1, row 1. For dy = 1 and dx = 0 the index is (1 + 1) * 3 + 1 = 7.
            const std::string& have = grid[size_t((gb.y0 + dy) * width + gb.x0 + dx)];
            // Holes inside the box count too: an item where the recipe has a gap is as wrong as a
            // gap where it wants an item.
            if (want.empty() != have.empty()) return false;
            if (!want.empty() && !cell_matches(reg, want, have)) return false;
        }
    }
    return true;
}

// Each recipe item takes a different grid item; a small search serves grids of nine.
bool assign(const Registry& reg, const std::vector<std::string>& wants, size_t k,
            const std::vector<std::string>& haves, std::vector<bool>& used) {
    if (k == wants.size()) return true;
    for (size_t i = 0; i < haves.size(); ++i) {
        if (used[i] || !cell_matches(reg, wants[k], haves[i])) continue;
        used[i] = true;
        if (assign(reg, wants, k + 1, haves, used)) return true;
        // Releases the item so that another can be tried. If the first want fits items 0 and 1 but
        // the second fits only item 0, the first takes 0, the second fails, and the first moves on
        // to 1.
        used[i] = false;
    }
    return false;
}

bool shapeless_matches(const Registry& reg, const CraftRecipe& r, const std::vector<std::string>& grid) {
    std::vector<std::string> wants, haves;
    for (const auto& w : r.items)
        if (!w.empty()) wants.push_back(w);
    for (const auto& g : grid)
        if (!g.empty()) haves.push_back(g);
    // The counts must be equal because assign() only checks that each want is met; it would not
    // notice an extra item left in the grid.
    if (wants.empty() || wants.size() != haves.size()) return false;
    // Plain names first, groups last: fewer dead ends in the search.
    std::stable_partition(wants.begin(), wants.end(), [](const std::string& w) { return w.rfind("group:", 0) != 0; });
    std::vector<bool> used(haves.size(), false);
    return assign(reg, wants, 0, haves, used);
}

// Parses an output such as "name count" and resolves the alias, so results carry the registered
// name. An empty output gives an empty stack, which callers check for.
ItemStack output_stack(const Registry& reg, const std::string& output) {
    ItemStack out = ItemStack::from_string(output);
    if (!out.empty()) out.name = reg.resolve_alias(out.name);
    return out;
}

// Takes one item from every filled cell, then puts each replacement into the cell of the
// item it replaces, or beside the grid when that cell still holds items.
void consume(const Registry& reg, const std::vector<CraftReplacement>& repl, const std::vector<std::string>& names,
             CraftResult& res) {
    // One flag per cell: a cell gets at most one replacement, so two equal entries in the recipe
    // serve two different cells.
    std::vector<bool> replaced(res.decremented.size(), false);
    // This must come before the replacements: a cell that held a single item has to be empty by
    // then to receive its replacement.
    for (auto& s : res.decremented)
        if (!s.empty()) s.take_item(1);
    for (const auto& r : repl) {
        for (size_t i = 0; i < names.size(); ++i) {
            // Matches against `names`, the grid as it was before crafting, since the cells
            // themselves may be empty by now. `names` must be parallel to res.decremented.
            if (names[i].empty() || replaced[i] || !cell_matches(reg, r.from, names[i])) continue;
            replaced[i] = true;
            ItemStack left = output_stack(reg, r.to);
            if (left.empty()) break;
            // A cell that held 1 item is now empty and takes the replacement; one that held 5
            // still has 4, so the replacement goes beside the grid.
            if (res.decremented[i].empty()) res.decremented[i] = left;
            else res.replacements.push_back(left);
            break;
        }
    }
}

}  // namespace

// Checks the recipe before storing it, so a rejected one leaves the list unchanged. Cooking and
// fuel recipes use only the first item, fuel needs no output, and tool repair needs neither.
void Registry::register_craft(CraftRecipe recipe) {
    if (frozen_) throw RegistryError("registration after load: craft of " + recipe.output);
    using T = CraftRecipe::Type;
    bool ok = true;
    switch (recipe.type) {
        case T::shaped:
            ok = !recipe.output.empty() &&
                 std::any_of(recipe.recipe.begin(), recipe.recipe.end(), [](const auto& row) {
                     return std::any_of(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); });
                 });
            break;
        case T::shapeless:
            ok = !recipe.output.empty() &&
                 std::any_of(recipe.items.begin(), recipe.items.end(), [](const std::string& c) { return !c.empty(); });
            break;
        case T::cooking: ok = !recipe.output.empty() && !recipe.items.empty() && !recipe.items[0].empty(); break;
        case T::fuel: ok = !recipe.items.empty() && !recipe.items[0].empty(); break;
        case T::toolrepair: break;
    }
    if (!ok) throw RegistryError("incomplete craft recipe for \"" + recipe.output + "\"");
    // Order matters: the queries walk this list from the back, so a later recipe wins over an
    // earlier one that matches the same items.
    recipes_.push_back(std::move(recipe));
}

// Removes every recipe that makes this item. Counts are ignored and aliases resolved on both
// sides, so naming one item also removes a recipe that yields four of it. Recipes without an
// output, such as fuel and tool repair, are kept.
void Registry::clear_craft_output(const std::string& output) {
    if (frozen_) throw RegistryError("clearing crafts after load: " + output);
    ItemStack o = ItemStack::from_string(output);
    if (o.empty()) return;
    std::string name = resolve_alias(o.name);
    std::erase_if(recipes_, [&](const CraftRecipe& r) {
        ItemStack out = ItemStack::from_string(r.output);
        return !out.empty() && resolve_alias(out.name) == name;
    });
}

// Computes a craft without touching the caller's grid: the result carries the item and the grid as
// it would be afterwards. When nothing matches, the item stays empty and `decremented` equals the
// input.
CraftResult Registry::get_craft_result(const std::vector<ItemStack>& grid, int width) const {
    CraftResult res;
    res.decremented = grid;
    if (width <= 0 || grid.empty()) return res;
    // Parallel to the grid, with empty names for empty slots, because the matchers work by
    // position and consume() uses the same index for both.
    std::vector<std::string> names(grid.size());
    int filled = 0;
    for (size_t i = 0; i < grid.size(); ++i) {
        if (!grid[i].empty()) {
            names[i] = resolve_alias(grid[i].name);
            ++filled;
        }
    }
    if (filled == 0) return res;
    using T = CraftRecipe::Type;
    for (auto r = recipes_.rbegin(); r != recipes_.rend(); ++r) {
        if (r->type == T::shaped || r->type == T::shapeless) {
            bool match = r->type == T::shaped ? shaped_matches(*this, *r, names, width) : shapeless_matches(*this, *r, names);
            if (!match) continue;
            ItemStack out = output_stack(*this, r->output);
            // A match whose output parses to nothing does not end the search; older recipes still
            // get their turn.
            if (out.empty()) continue;
            res.item = out;
            consume(*this, r->replacements, names, res);
            return res;
        }
        if (r->type == T::toolrepair) {
            if (filled != 2) continue;
            std::vector<const ItemStack*> tools;
            for (size_t i = 0; i < grid.size(); ++i)
                if (!grid[i].empty()) tools.push_back(&grid[i]);
            // The pointers point into `grid`, so subtracting its start gives back the slot index,
            // and with it the resolved name. Two stacks of one tool under different aliases
            // therefore still match.
            if (names[tools[0] - grid.data()] != names[tools[1] - grid.data()]) continue;
            const ItemDef* def = item(names[tools[0] - grid.data()]);
            if (!def || def->type != ItemType::tool) continue;
            // Remaining lives add up; additional wear is a share of a full life added on top,
            // so a negative one (the usual -0.02) gives a little life back.
            double remaining = double(65536 - tools[0]->wear) + double(65536 - tools[1]->wear);
            // Wears of 40000 and 50000 leave 25536 + 15536 = 41072 of life, so the joined tool has
            // wear 24464. With additional_wear at -0.02, 1310.72 comes off and the result rounds
            // to 23153.
            double wear = 65536.0 - remaining + r->additional_wear * 65536.0;
            // Two lightly worn tools hold more than one full life together, which makes the wear
            // negative; it stops at 0, a new tool. The upper limit keeps a surcharge from passing
            // WEAR_MAX.
            int w = int(std::clamp(std::round(wear), 0.0, double(WEAR_MAX)));
            res.item = ItemStack(def->name, 1, w);
            // Both tools are used up; repair recipes hand back no replacements.
            consume(*this, {}, names, res);
            return res;
        }
    }
    return res;
}

// The input is treated as a grid of one cell so that consume() can be shared. One item is cooked
// at a time, and only the recipe's first item is compared.
CraftResult Registry::get_cooking_result(const ItemStack& input) const {
    CraftResult res;
    res.decremented = {input};
    if (input.empty()) return res;
    std::vector<std::string> names = {resolve_alias(input.name)};
    for (auto r = recipes_.rbegin(); r != recipes_.rend(); ++r) {
        if (r->type != CraftRecipe::Type::cooking || r->items.empty()) continue;
        if (!cell_matches(*this, r->items[0], names[0])) continue;
        ItemStack out = output_stack(*this, r->output);
        if (out.empty()) continue;
        res.item = out;
        res.time = r->cooktime;
        consume(*this, r->replacements, names, res);
        return res;
    }
    return res;
}

// A fuel result is a burn time; no output item is set. The fuel may lie in any slot of the list.
CraftResult Registry::get_fuel_result(const std::vector<ItemStack>& list) const {
    CraftResult res;
    res.decremented = list;
    int filled = 0;
    size_t slot = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].empty()) {
            ++filled;
            slot = i;
        }
    }
    // With two filled slots it would be unclear which one burns, so just one is accepted;
    // otherwise the list comes back unchanged.
    if (filled != 1) return res;
    std::vector<std::string> names(list.size());
    names[slot] = resolve_alias(list[slot].name);
    for (auto r = recipes_.rbegin(); r != recipes_.rend(); ++r) {
        if (r->type != CraftRecipe::Type::fuel || r->items.empty()) continue;
        if (!cell_matches(*this, r->items[0], names[slot])) continue;
        res.time = r->burntime;
        // Takes one piece of fuel from its slot; a recipe can leave something behind there through
        // its replacements.
        consume(*this, r->replacements, names, res);
        return res;
    }
    return res;
}

}  // namespace tv
