#pragma once
// Registries of one running server. Filled while packages load, then frozen: a late
// registration throws. Names are interned to compact content ids for the map.
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>
#include "engine/core/item.h"
#include "engine/core/node.h"
#include "engine/registry/craft.h"
#include "engine/registry/defs.h"
#include "engine/registry/entitydef.h"

namespace tv {

class RegistryError : public std::runtime_error { using std::runtime_error::runtime_error; };

struct ChatCommandDef {
    std::string params, description;
    std::vector<std::string> privs;  // all needed
    // Returns (success, message); the message goes to the caller.
    std::function<std::pair<bool, std::string>(Server&, const std::string& name, const std::string& param)> func;
};

struct PrivilegeDef { std::string description; bool give_to_singleplayer = true; };

class Registry : public ItemLookup {
public:
    Registry();

    // The registering package's name, for "pkg:name" checks; set by the package loader.
    void set_current_package(std::string pkg) { current_package_ = std::move(pkg); }
    const std::string& current_package() const { return current_package_; }

    // A name with a leading ':' replaces a definition of another package.
    const NodeDef& register_node(NodeDef def);
    const ItemDef& register_craftitem(ItemDef def);
    const ItemDef& register_tool(ItemDef def);
    void register_alias(const std::string& alias, const std::string& target);
    void register_alias_force(const std::string& alias, const std::string& target);
    void override_item(const std::string& name, const std::function<void(ItemDef&)>& change);
    void override_node(const std::string& name, const std::function<void(NodeDef&)>& change);
    void unregister_item(const std::string& name);
    const EntityDef& register_entity(EntityDef def);
    void register_craft(CraftRecipe recipe);
    void clear_craft_output(const std::string& output);
    void register_chatcommand(const std::string& name, ChatCommandDef def);
    void register_privilege(const std::string& name, PrivilegeDef def);

    void freeze();
    bool frozen() const { return frozen_; }

    // Lookups resolve aliases. Unknown names give nullptr.
    const ItemDef* item(const std::string& name) const;
    const NodeDef* node(const std::string& name) const;
    const EntityDef* entity(const std::string& name) const;
    std::string resolve_alias(const std::string& name) const override;
    int stack_max_of(const std::string& name) const override;
    bool is_registered_item(const std::string& name) const { return item(name) != nullptr; }

    // Content ids: interned on first use (a stored name no package registers still gets an
    // id, and reads back as that name with the "unknown" definition).
    content_t id_of(const std::string& name);
    std::optional<content_t> find_id(const std::string& name) const;
    const std::string& name_of(content_t id) const;
    const NodeDef& def_of(content_t id) const;  // unknown ids give the unknown-node definition
    size_t content_count() const { return id_names_.size(); }

    // Registration order; for the console's `registered` and for creative lists.
    const std::vector<std::string>& node_names() const { return node_order_; }
    const std::vector<std::string>& item_names() const { return item_order_; }   // nodes, craft items, tools
    const std::vector<std::string>& entity_names() const { return entity_order_; }
    const std::map<std::string, std::string>& aliases() const { return aliases_; }
    const std::map<std::string, ChatCommandDef>& chatcommands() const { return commands_; }
    const ChatCommandDef* chatcommand(const std::string& name) const;
    const std::map<std::string, PrivilegeDef>& privileges() const { return privileges_; }

    // Recipes, in registration order.
    const std::vector<CraftRecipe>& recipes() const { return recipes_; }
    // Result for a craft grid of `width` columns (stacks row by row).
    CraftResult get_craft_result(const std::vector<ItemStack>& grid, int width) const;
    // Cooking result of one input stack.
    CraftResult get_cooking_result(const ItemStack& input) const;
    // Burn time of the one fuel in the list (found only when exactly one slot holds items).
    CraftResult get_fuel_result(const std::vector<ItemStack>& list) const;
    bool item_in_group(const std::string& item, const std::string& group) const;

private:
    ItemDef& insert_item(std::unique_ptr<ItemDef> def);
    std::string checked_name(const std::string& name) const;

    bool frozen_ = false;
    std::string current_package_;
    std::unordered_map<std::string, std::unique_ptr<ItemDef>> items_;
    std::unordered_map<std::string, std::unique_ptr<EntityDef>> entities_;
    std::map<std::string, std::string> aliases_;
    std::vector<std::string> node_order_, item_order_, entity_order_;
    std::vector<std::string> id_names_;
    std::vector<const NodeDef*> id_defs_;
    std::unordered_map<std::string, content_t> name_ids_;
    NodeDef unknown_def_, ignore_def_, air_def_;
    std::vector<CraftRecipe> recipes_;
    std::map<std::string, ChatCommandDef> commands_;
    std::map<std::string, PrivilegeDef> privileges_;
};

}  // namespace tv
