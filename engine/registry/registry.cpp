/*
 * Holds the item, node, entity, chat command and privilege definitions of a server and numbers
 * node names with content ids. Item registrations go through checked_name and then insert_item,
 * which stores the definition and keeps the order lists and id table in step. id_names_ and
 * id_defs_ are parallel vectors indexed by id, and name_ids_ is the way back; ids are never
 * removed, so a name keeps its number after its definition goes. items_ owns the definitions while
 * id_defs_ has raw pointers, so destroying a node definition means repointing its id. After freeze
 * the registration functions here throw, but lookups and id interning go on.
 */
#include "engine/registry/registry.h"

#include <algorithm>

namespace tv {

namespace {

// The order gives these names ids 0, 1 and 2, and must match the pointer list that ends the
// constructor.
const char* const BUILTIN_NAMES[] = {"ignore", "air", "unknown"};

bool is_builtin(const std::string& name) {
    return name == "ignore" || name == "air" || name == "unknown";
}

// Callers pass their own copy of the name: a reference to an element of order would change under
// std::remove as it shifts the strings.
void erase_name(std::vector<std::string>& order, const std::string& name) {
    order.erase(std::remove(order.begin(), order.end(), name), order.end());
}

// Aliases may chain; a loop or a very long chain stops resolving.
constexpr int MAX_ALIAS_HOPS = 64;

}  // namespace

// The built-in definitions are members, not entries in items_, so they don't appear in the order
// lists and can't be overridden or unregistered.
Registry::Registry() {
    ignore_def_.name = "ignore";
    ignore_def_.type = ItemType::node;
    ignore_def_.description = "Ignore";
    ignore_def_.drawtype = "airlike";
    ignore_def_.walkable = false;
    ignore_def_.pointable = false;
    ignore_def_.diggable = false;
    ignore_def_.buildable_to = false;
    ignore_def_.is_ground_content = false;
    ignore_def_.drop = Drop::nothing();
    ignore_def_.groups = {{"not_in_creative_inventory", 1}};

    air_def_.name = "air";
    air_def_.type = ItemType::node;
    air_def_.description = "Air";
    air_def_.drawtype = "airlike";
    air_def_.paramtype = "light";
    air_def_.sunlight_propagates = true;
    air_def_.walkable = false;
    air_def_.pointable = false;
    air_def_.diggable = false;
    air_def_.buildable_to = true;
    air_def_.floodable = true;
    air_def_.is_ground_content = false;
    air_def_.drop = Drop::nothing();
    air_def_.groups = {{"not_in_creative_inventory", 1}};

    unknown_def_.name = "unknown";
    unknown_def_.type = ItemType::node;
    unknown_def_.description = "Unknown Node";
    unknown_def_.drop = Drop::nothing();
    unknown_def_.groups = {{"not_in_creative_inventory", 1}};

    for (const char* n : BUILTIN_NAMES) {
        name_ids_[n] = content_t(id_names_.size());
        id_names_.push_back(n);
    }
    // These are addresses of this object's own members, so a registry must stay where it was
    // constructed.
    id_defs_ = {&ignore_def_, &air_def_, &unknown_def_};
}

// Returns the name without its ':' marker or throws. While package "foo" loads, "foo:stone"
// passes, "bar:stone" throws, and ":bar:stone" gives "bar:stone". The marker skips both the prefix
// and the duplicate test, but not the test for reserved names.
std::string Registry::checked_name(const std::string& name) const {
    if (frozen_) throw RegistryError("registration after load: " + name);
    bool replaces = !name.empty() && name[0] == ':';
    std::string n = replaces ? name.substr(1) : name;
    if (n.empty() || n.find_first_of(" \t\n\r") != std::string::npos)
        throw RegistryError("bad name \"" + name + "\"");
    if (is_builtin(n)) throw RegistryError("name \"" + n + "\" is reserved");
    if (!replaces) {
        // With no current package set, any prefix is accepted. rfind with position 0 matches only
        // at the start of the name.
        if (!current_package_.empty() && n.rfind(current_package_ + ":", 0) != 0)
            throw RegistryError("name \"" + n + "\" does not begin with \"" + current_package_ + ":\"");
        // Items and entity types are separate registries: an item may share a creature's name.
        if (items_.count(n)) throw RegistryError("\"" + n + "\" is already registered");
    }
    return n;
}

// Expects a name already passed by checked_name and a type that matches the real class, since
// NodeDef downcasts rely on type alone. A replaced item keeps its place in item_order_.
ItemDef& Registry::insert_item(std::unique_ptr<ItemDef> def) {
    // Copied first, because def is moved from below while the name is still needed.
    const std::string name = def->name;
    bool is_node = def->type == ItemType::node;
    auto it = items_.find(name);
    if (it == items_.end()) {
        item_order_.push_back(name);
        if (is_node) node_order_.push_back(name);
        it = items_.emplace(name, std::move(def)).first;
    } else {
        bool was_node = it->second->type == ItemType::node;
        // The same kind of definition is replaced in place so earlier references stay valid.
        if (was_node && is_node) {
            static_cast<NodeDef&>(*it->second) = std::move(static_cast<NodeDef&>(*def));
        } else if (!was_node && !is_node) {
            *it->second = std::move(*def);
        } else {
            // A node and a plain item are different classes, so the object itself is swapped.
            // References to the old definition end here, and the name joins or leaves node_order_.
            it->second = std::move(def);
            if (is_node) node_order_.push_back(name);
            else erase_name(node_order_, name);
        }
    }
    aliases_.erase(name);  // a registered name is no longer an alias
    ItemDef& stored = *it->second;
    if (is_node) {
        content_t id = id_of(name);
        id_defs_[id] = static_cast<const NodeDef*>(&stored);
    } else if (auto found = name_ids_.find(name); found != name_ids_.end()) {
        // The name has an id from its time as a node or from an earlier id_of call. The id stays,
        // but must not point at a destroyed node or at a plain item.
        id_defs_[found->second] = &unknown_def_;
    }
    return stored;
}

const NodeDef& Registry::register_node(NodeDef def) {
    def.name = checked_name(def.name);
    def.type = ItemType::node;
    return static_cast<const NodeDef&>(insert_item(std::make_unique<NodeDef>(std::move(def))));
}

const ItemDef& Registry::register_craftitem(ItemDef def) {
    def.name = checked_name(def.name);
    def.type = ItemType::craft;
    return insert_item(std::make_unique<ItemDef>(std::move(def)));
}

const ItemDef& Registry::register_tool(ItemDef def) {
    def.name = checked_name(def.name);
    def.type = ItemType::tool;
    // A tool that explicitly asks for DEFAULT_STACK_MAX can't be told from one that left the field
    // alone, so it gets 1 too.
    if (def.stack_max == DEFAULT_STACK_MAX) def.stack_max = 1;
    return insert_item(std::make_unique<ItemDef>(std::move(def)));
}

// The target need not exist yet, so aliases can be registered before the items they lead to.
// Registering the same alias again replaces its target.
void Registry::register_alias(const std::string& alias, const std::string& target) {
    if (frozen_) throw RegistryError("registration after load: alias " + alias);
    std::string a = (!alias.empty() && alias[0] == ':') ? alias.substr(1) : alias;
    std::string t = (!target.empty() && target[0] == ':') ? target.substr(1) : target;
    if (a.empty() || a == t || items_.count(a) || is_builtin(a)) return;  // registered names win
    aliases_[a] = t;
}

void Registry::register_alias_force(const std::string& alias, const std::string& target) {
    if (frozen_) throw RegistryError("registration after load: alias " + alias);
    std::string a = (!alias.empty() && alias[0] == ':') ? alias.substr(1) : alias;
    // The item has to go first, since register_alias ignores a name that is still registered.
    if (items_.count(a)) unregister_item(a);
    register_alias(a, target);
}

// The change runs on the live definition, so pointers and references to it stay valid. An alias is
// followed first, so the item it leads to is the one changed.
void Registry::override_item(const std::string& name, const std::function<void(ItemDef&)>& change) {
    if (frozen_) throw RegistryError("override after load: " + name);
    std::string n = resolve_alias(name);
    auto it = items_.find(n);
    if (it == items_.end()) throw RegistryError("cannot override unknown item \"" + name + "\"");
    ItemDef& def = *it->second;
    ItemType type = def.type;
    change(def);
    def.name = n;  // an override changes fields, never the identity
    // Restoring the type matters for memory safety: node() downcasts to NodeDef on the strength of
    // this field.
    def.type = type;
}

void Registry::override_node(const std::string& name, const std::function<void(NodeDef&)>& change) {
    if (frozen_) throw RegistryError("override after load: " + name);
    std::string n = resolve_alias(name);
    auto it = items_.find(n);
    if (it == items_.end() || it->second->type != ItemType::node)
        throw RegistryError("cannot override unknown node \"" + name + "\"");
    auto& def = static_cast<NodeDef&>(*it->second);
    change(def);
    def.name = n;
    def.type = ItemType::node;
}

// Takes the exact name and follows no alias. A missing item is silently ignored.
void Registry::unregister_item(const std::string& name) {
    if (frozen_) throw RegistryError("unregistration after load: " + name);
    std::string n = (!name.empty() && name[0] == ':') ? name.substr(1) : name;
    auto it = items_.find(n);
    if (it == items_.end()) return;
    items_.erase(it);
    erase_name(item_order_, n);
    erase_name(node_order_, n);
    // The id table still has the address of the freed definition. Repointing it lets map nodes
    // with this id read back under their old name as unknown nodes.
    if (auto found = name_ids_.find(n); found != name_ids_.end()) id_defs_[found->second] = &unknown_def_;
}

const EntityDef& Registry::register_entity(EntityDef def) {
    if (frozen_) throw RegistryError("registration after load: " + def.name);
    bool replaces = !def.name.empty() && def.name[0] == ':';
    std::string n = replaces ? def.name.substr(1) : def.name;
    if (n.empty() || n.find_first_of(" \t\n\r") != std::string::npos)
        throw RegistryError("bad entity name \"" + def.name + "\"");
    // As with items, ':' lifts the prefix and duplicate tests, but the duplicates are looked for
    // among entities only.
    if (!replaces) {
        if (!current_package_.empty() && n.rfind(current_package_ + ":", 0) != 0)
            throw RegistryError("entity name \"" + n + "\" does not begin with \"" + current_package_ + ":\"");
        if (entities_.count(n)) throw RegistryError("entity \"" + n + "\" is already registered");
    }
    def.name = n;
    auto it = entities_.find(n);
    if (it == entities_.end()) {
        entity_order_.push_back(n);
        it = entities_.emplace(n, std::make_unique<EntityDef>(std::move(def))).first;
    } else {
        *it->second = std::move(def);
    }
    return *it->second;
}

// Needs no package prefix, and a later command of the same name replaces the earlier one.
void Registry::register_chatcommand(const std::string& name, ChatCommandDef def) {
    if (frozen_) throw RegistryError("registration after load: /" + name);
    if (name.empty() || name.find_first_of(" \t\n\r") != std::string::npos)
        throw RegistryError("bad chat command name \"" + name + "\"");
    commands_[name] = std::move(def);
}

void Registry::register_privilege(const std::string& name, PrivilegeDef def) {
    if (frozen_) throw RegistryError("registration after load: privilege " + name);
    if (name.empty()) throw RegistryError("empty privilege name");
    privileges_[name] = std::move(def);
}

void Registry::freeze() { frozen_ = true; }

// A registered or built-in name ends the search at once, so it wins over an alias. A name that
// leads nowhere comes back without its ':'.
std::string Registry::resolve_alias(const std::string& name) const {
    std::string cur = (!name.empty() && name[0] == ':') ? name.substr(1) : name;
    for (int hop = 0; hop < MAX_ALIAS_HOPS; ++hop) {
        if (items_.count(cur) || is_builtin(cur)) return cur;
        auto it = aliases_.find(cur);
        if (it == aliases_.end()) return cur;
        cur = it->second;
    }
    // Reached on a loop such as a to b to a, or on a long chain: 63 links still resolve, 64 do
    // not. The caller gets its own name back unchanged.
    return name;
}

const ItemDef* Registry::item(const std::string& name) const {
    auto it = items_.find(name);
    if (it == items_.end()) it = items_.find(resolve_alias(name));
    if (it != items_.end()) return it->second.get();
    // Built-in names are not in items_, so node() supplies them.
    return node(name);
}

const NodeDef* Registry::node(const std::string& name) const {
    auto it = items_.find(name);
    if (it == items_.end()) it = items_.find(resolve_alias(name));
    // A craft item or tool gives nullptr here, just as an unknown name does.
    if (it != items_.end())
        return it->second->type == ItemType::node ? static_cast<const NodeDef*>(it->second.get()) : nullptr;
    if (name == "air") return &air_def_;
    if (name == "ignore") return &ignore_def_;
    if (name == "unknown") return &unknown_def_;
    return nullptr;
}

const EntityDef* Registry::entity(const std::string& name) const {
    std::string n = (!name.empty() && name[0] == ':') ? name.substr(1) : name;
    auto it = entities_.find(n);
    return it == entities_.end() ? nullptr : it->second.get();
}

int Registry::stack_max_of(const std::string& name) const {
    const ItemDef* d = item(name);
    return d ? d->stack_max : DEFAULT_STACK_MAX;
}

// Aliases are resolved before numbering, so an alias and its target share one id. This may add an
// entry, even after freeze; use find_id to look without adding.
content_t Registry::id_of(const std::string& name) {
    std::string n = resolve_alias(name);
    if (auto it = name_ids_.find(n); it != name_ids_.end()) return it->second;
    // With 65,535 names stored, id 65,535 is still handed out; after that a new name is not
    // stored.
    if (id_names_.size() > 0xFFFF) return CONTENT_UNKNOWN;  // the id space is full
    content_t id = content_t(id_names_.size());
    id_names_.push_back(n);
    const NodeDef* def = node(n);
    id_defs_.push_back(def ? def : &unknown_def_);
    name_ids_.emplace(n, id);
    return id;
}

std::optional<content_t> Registry::find_id(const std::string& name) const {
    auto it = name_ids_.find(name);
    if (it == name_ids_.end()) it = name_ids_.find(resolve_alias(name));
    if (it == name_ids_.end()) return std::nullopt;
    return it->second;
}

// The reference points into id_names_, so an id_of call that adds a name can invalidate it.
const std::string& Registry::name_of(content_t id) const {
    return id < id_names_.size() ? id_names_[id] : id_names_[CONTENT_UNKNOWN];
}

const NodeDef& Registry::def_of(content_t id) const {
    return id < id_defs_.size() ? *id_defs_[id] : unknown_def_;
}

const ChatCommandDef* Registry::chatcommand(const std::string& name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

// A rating of zero or below counts as not in the group, and ratings held only in group_numbers are
// not considered.
bool Registry::item_in_group(const std::string& item_name, const std::string& group) const {
    const ItemDef* d = item(item_name);
    return d && get_group(d->groups, group) > 0;
}

}  // namespace tv
