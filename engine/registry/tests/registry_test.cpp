/*
 * Checks the registry's rules for names, ids and definitions outside crafting. Each test builds
 * its own Registry, fills it through the register, alias and override calls, then reads it back by
 * name or by content id. Two ideas run through the tests: a name keeps its id and its place in the
 * listing when its definition is replaced, and an id without a node definition reads as the shared
 * unknown node. The last test freezes the registry, after which changes throw RegistryError while
 * lookups go on working.
 */
#include "engine/registry/registry.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

// Sets just the name and description, so the other fields keep the defaults of NodeDef, or of
// ItemDef in the helper below.
NodeDef node_named(const std::string& name, const std::string& description = "") {
    NodeDef d;
    d.name = name;
    d.description = description;
    return d;
}

ItemDef item_named(const std::string& name, const std::string& description = "") {
    ItemDef d;
    d.name = name;
    d.description = description;
    return d;
}

// A new registry already knows these three nodes under fixed ids, but node_names() leaves them
// out, as it lists what was registered later. Their names are reserved, and the leading colon that
// permits replacing other nodes doesn't open them up.
TEST(Registry, BuiltinContent) {
    Registry reg;
    EXPECT_EQ(reg.find_id("ignore"), CONTENT_IGNORE);
    EXPECT_EQ(reg.find_id("air"), CONTENT_AIR);
    EXPECT_EQ(reg.find_id("unknown"), CONTENT_UNKNOWN);
    EXPECT_EQ(reg.name_of(CONTENT_AIR), "air");
    const NodeDef& air = reg.def_of(CONTENT_AIR);
    EXPECT_FALSE(air.walkable);
    EXPECT_TRUE(air.buildable_to);
    EXPECT_TRUE(air.light_passes());
    EXPECT_FALSE(air.pointable);
    EXPECT_FALSE(air.diggable);
    const NodeDef& ignore = reg.def_of(CONTENT_IGNORE);
    EXPECT_FALSE(ignore.walkable);
    EXPECT_FALSE(ignore.pointable);
    ASSERT_NE(reg.node("air"), nullptr);
    EXPECT_EQ(reg.node("air")->name, "air");
    EXPECT_TRUE(reg.node_names().empty());
    const std::string reserved[] = {"air", ":air", "ignore", "unknown"};
    for (const auto& n : reserved) EXPECT_THROW(reg.register_node(node_named(n)), RegistryError) << n;
}

// id_of gives a name an id on first use and the same id from then on, whether or not a node of
// that name exists. find_id only looks: for a name not seen before it gives nothing back.
TEST(Registry, ContentIds) {
    Registry reg;
    reg.register_node(node_named("default:stone", "Stone"));
    content_t stone = reg.id_of("default:stone");
    EXPECT_GT(stone, CONTENT_UNKNOWN);
    EXPECT_EQ(reg.id_of("default:stone"), stone);
    EXPECT_EQ(reg.def_of(stone).description, "Stone");
    // A stored name nobody registers keeps its name and reads as unknown.
    content_t lost = reg.id_of("gone:thing");
    EXPECT_EQ(reg.name_of(lost), "gone:thing");
    // Comparing addresses shows that def_of hands out the one unknown definition itself and not a
    // copy of it. The same holds for 60000, an id that was given to no name here.
    EXPECT_EQ(&reg.def_of(lost), &reg.def_of(CONTENT_UNKNOWN));
    EXPECT_EQ(&reg.def_of(60000), &reg.def_of(CONTENT_UNKNOWN));
    EXPECT_FALSE(reg.find_id("never:seen"));
    // A node registered after its name was interned takes over that id.
    content_t early = reg.id_of("default:late");
    reg.register_node(node_named("default:late", "Late"));
    EXPECT_EQ(reg.id_of("default:late"), early);
    EXPECT_EQ(reg.def_of(early).description, "Late");
}

// While a package is current, a plain name must start with that package's prefix, and a name
// already taken is refused. A leading colon lifts both limits.
TEST(Registry, NamesAndPackages) {
    Registry reg;
    reg.set_current_package("default");
    reg.register_node(node_named("default:stone"));
    struct Case { std::string name; bool ok; };
    // The cases share one registry and run in order. The first fails because default:stone was
    // registered above, and ":default:stone" replaces that same node.
    const Case cases[] = {
        {"default:stone", false},     // second registration
        {"other:thing", false},       // another package's prefix
        {"stone", false},             // no prefix at all
        {"", false},
        {"default:has space", false},
        {":other:thing", true},       // leading colon: allowed anywhere
        {":default:stone", true},     // and replaces
        {"default:dirt", true},
    };
    for (const auto& c : cases) {
        if (c.ok) {
            EXPECT_NO_THROW(reg.register_node(node_named(c.name))) << c.name;
        } else {
            EXPECT_THROW(reg.register_node(node_named(c.name)), RegistryError) << c.name;
        }
    }
    EXPECT_NE(reg.node("other:thing"), nullptr);
    // The colon is not stored as part of the name. Refused names leave no trace, and the replaced
    // stone keeps its first place instead of moving to the end.
    EXPECT_EQ(reg.node_names(), (std::vector<std::string>{"default:stone", "other:thing", "default:dirt"}));
}

// A replacement writes into the existing definition: the id, the address and the position in the
// listing stay as they were, and only the content changes. Callers may therefore hold on to a
// NodeDef pointer across it.
TEST(Registry, ReplacementKeepsIdAndOrder) {
    Registry reg;
    reg.set_current_package("default");
    reg.register_node(node_named("default:torch", "Torch"));
    reg.register_craftitem(item_named("default:stick"));
    content_t id = reg.id_of("default:torch");
    const NodeDef* before = reg.node("default:torch");
    reg.set_current_package("emberwick");
    reg.register_node(node_named(":default:torch", "Burning Torch"));
    EXPECT_EQ(reg.id_of("default:torch"), id);
    EXPECT_EQ(reg.def_of(id).description, "Burning Torch");
    EXPECT_EQ(reg.node("default:torch"), before);  // earlier pointers stay valid
    EXPECT_EQ(reg.node("default:torch")->name, "default:torch");
    EXPECT_EQ(reg.item_names(), (std::vector<std::string>{"default:torch", "default:stick"}));
}

// Goes both ways, item to node and node to item. The position in item_names() is that of the first
// registration in either case, while node_names() follows the current kind.
TEST(Registry, ReplacementMayChangeTheKind) {
    Registry reg;
    reg.register_craftitem(item_named("default:mese_crystal", "Crystal"));
    reg.register_node(node_named("default:mese", "Mese"));
    reg.register_node(node_named(":default:mese_crystal", "Crystal Node"));
    reg.register_craftitem(item_named(":default:mese", "Mese Item"));
    EXPECT_EQ(reg.item_names(), (std::vector<std::string>{"default:mese_crystal", "default:mese"}));
    EXPECT_EQ(reg.node_names(), (std::vector<std::string>{"default:mese_crystal"}));
    ASSERT_NE(reg.node("default:mese_crystal"), nullptr);
    EXPECT_EQ(reg.def_of(reg.id_of("default:mese_crystal")).description, "Crystal Node");
    EXPECT_EQ(reg.node("default:mese"), nullptr);
    // The name is still an item, but its id no longer has a node behind it and so falls back to
    // the unknown definition.
    EXPECT_EQ(&reg.def_of(reg.id_of("default:mese")), &reg.def_of(CONTENT_UNKNOWN));
    EXPECT_EQ(reg.item("default:mese")->description, "Mese Item");
}

// The register call sets the item's type, which the helpers don't fill in. It also picks the stack
// size: a tool that names none gets 1, while an explicit 5 is kept. Other items, and names that
// were never registered, stack to 99.
TEST(Registry, ItemKindsAndOrder) {
    Registry reg;
    reg.register_node(node_named("default:stone"));
    reg.register_craftitem(item_named("default:stick"));
    ItemDef pick = item_named("default:pick");
    reg.register_tool(pick);
    ItemDef stacked_tool = item_named("default:shears");
    stacked_tool.stack_max = 5;
    reg.register_tool(stacked_tool);
    EXPECT_EQ(reg.item_names(), (std::vector<std::string>{"default:stone", "default:stick", "default:pick", "default:shears"}));
    EXPECT_EQ(reg.node_names(), (std::vector<std::string>{"default:stone"}));
    EXPECT_EQ(reg.stack_max_of("default:pick"), 1);
    EXPECT_EQ(reg.stack_max_of("default:shears"), 5);
    EXPECT_EQ(reg.stack_max_of("default:stick"), 99);
    EXPECT_EQ(reg.stack_max_of("nothing:here"), 99);
    EXPECT_EQ(reg.item("default:pick")->type, ItemType::tool);
    EXPECT_EQ(reg.item("default:stone")->type, ItemType::node);
    EXPECT_EQ(reg.node("default:stick"), nullptr);
    EXPECT_EQ(reg.item("nothing:here"), nullptr);
}

// Each lookup by name resolves aliases first, following a chain to its end: older:dirt leads to
// old:dirt, which leads to default:dirt. A leading colon is dropped before the lookup, and a name
// without an alias comes back unchanged.
TEST(Registry, AliasesResolveEverywhere) {
    Registry reg;
    reg.register_node(node_named("default:dirt", "Dirt"));
    reg.register_alias("old:dirt", "default:dirt");
    reg.register_alias("older:dirt", "old:dirt");    // an alias of an alias
    reg.register_alias("loop:a", "loop:b");
    reg.register_alias("loop:b", "loop:a");          // a loop must not hang
    // The target was never registered, so if this alias took effect, default:dirt would stop being
    // a node and the cases below would fail.
    reg.register_alias("default:dirt", "default:stone");  // registered names win
    struct Case { const char* name; const char* resolved; bool is_node; };
    const Case cases[] = {{"default:dirt", "default:dirt", true}, {"old:dirt", "default:dirt", true},
                          {"older:dirt", "default:dirt", true},   {":old:dirt", "default:dirt", true},
                          {"unaliased:x", "unaliased:x", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(reg.resolve_alias(c.name), c.resolved) << c.name;
        EXPECT_EQ(reg.node(c.name) != nullptr, c.is_node) << c.name;
    }
    EXPECT_EQ(reg.node("loop:a"), nullptr);
    EXPECT_EQ(reg.id_of("older:dirt"), reg.id_of("default:dirt"));
    EXPECT_EQ(reg.find_id("old:dirt"), reg.find_id("default:dirt"));
    EXPECT_TRUE(reg.is_registered_item("old:dirt"));
    EXPECT_EQ(reg.stack_max_of("old:dirt"), 99);

    reg.register_craftitem(item_named("default:apple"));
    // Unlike the plain call, the forced one wins over a registered name: the apple's own
    // definition is removed, which is why it is gone from item_names().
    reg.register_alias_force("default:apple", "default:dirt");
    EXPECT_EQ(reg.resolve_alias("default:apple"), "default:dirt");
    EXPECT_EQ(reg.item_names(), (std::vector<std::string>{"default:dirt"}));
}

// An override edits the present definition through a callback instead of replacing it, so the
// crumbly group survives next to the new soil group. It may be addressed by an alias. The callback
// sees the name but can't change it, as names are the key for lookups.
TEST(Registry, Overrides) {
    Registry reg;
    NodeDef dirt = node_named("default:dirt", "Dirt");
    dirt.groups = {{"crumbly", 3}};
    reg.register_node(dirt);
    reg.register_craftitem(item_named("default:stick", "Stick"));
    reg.register_alias("old:dirt", "default:dirt");
    reg.override_node("old:dirt", [](NodeDef& d) {
        d.groups["soil"] = 1;
        d.name = "renamed:dirt";  // identity stays
    });
    reg.override_item("default:stick", [](ItemDef& d) { d.description = "Wooden Stick"; });
    EXPECT_EQ(get_group(reg.node("default:dirt")->groups, "soil"), 1);
    EXPECT_EQ(get_group(reg.node("default:dirt")->groups, "crumbly"), 3);
    EXPECT_EQ(reg.node("default:dirt")->name, "default:dirt");
    EXPECT_EQ(reg.node("renamed:dirt"), nullptr);
    EXPECT_EQ(reg.item("default:stick")->description, "Wooden Stick");
    EXPECT_TRUE(reg.item_in_group("old:dirt", "soil"));
    EXPECT_FALSE(reg.item_in_group("default:stick", "soil"));
    // There must be something to edit: an unregistered name is refused, and so is override_node on
    // an item that isn't a node.
    EXPECT_THROW(reg.override_item("no:such", [](ItemDef&) {}), RegistryError);
    EXPECT_THROW(reg.override_node("default:stick", [](NodeDef&) {}), RegistryError);
}

// Removing a node takes away its definition but not its id. The id still gives the old name back,
// while its definition reads as unknown, just like that of a stored name nobody registered.
TEST(Registry, UnregisterLeavesUnknown) {
    Registry reg;
    reg.register_node(node_named("default:gone", "Gone"));
    content_t id = reg.id_of("default:gone");
    reg.unregister_item("default:gone");
    EXPECT_EQ(reg.node("default:gone"), nullptr);
    EXPECT_EQ(&reg.def_of(id), &reg.def_of(CONTENT_UNKNOWN));
    EXPECT_EQ(reg.name_of(id), "default:gone");
    EXPECT_TRUE(reg.item_names().empty());
}

// Entities follow the same naming rules as nodes: a repeated name and another package's prefix are
// refused, and a leading colon permits the latter and is then dropped. Commands and privileges
// take bare names without a prefix, even while a package is current.
TEST(Registry, EntitiesCommandsPrivileges) {
    Registry reg;
    reg.set_current_package("herdkin");
    EntityDef e;
    e.name = "herdkin:sheep";
    reg.register_entity(e);
    EXPECT_THROW(reg.register_entity(e), RegistryError);
    e.name = "other:cow";
    EXPECT_THROW(reg.register_entity(e), RegistryError);
    e.name = ":other:cow";
    reg.register_entity(e);
    EXPECT_NE(reg.entity("herdkin:sheep"), nullptr);
    EXPECT_NE(reg.entity("other:cow"), nullptr);
    EXPECT_EQ(reg.entity("nobody"), nullptr);
    EXPECT_EQ(reg.entity_names(), (std::vector<std::string>{"herdkin:sheep", "other:cow"}));

    ChatCommandDef cmd;
    cmd.description = "Say";
    reg.register_chatcommand("say", cmd);
    ASSERT_NE(reg.chatcommand("say"), nullptr);
    EXPECT_EQ(reg.chatcommand("say")->description, "Say");
    EXPECT_EQ(reg.chatcommand("nope"), nullptr);
    reg.register_privilege("ban", {"Can ban", false});
    EXPECT_EQ(reg.privileges().count("ban"), 1u);
}

// The stone is registered before the freeze so that the override and unregister calls below have a
// real target; overriding an unknown name would throw anyway and show nothing about freezing.
TEST(Registry, FrozenRefusesEveryRegistration) {
    Registry reg;
    reg.register_node(node_named("default:stone"));
    reg.freeze();
    EXPECT_TRUE(reg.frozen());
    EntityDef e;
    e.name = "a:b";
    CraftRecipe r;
    // A recipe without an output or ingredients is refused in any state, so this one is filled in
    // to leave the freeze as the reason for the throw.
    r.output = "default:stone";
    r.recipe = {{"default:stone"}};
    EXPECT_THROW(reg.register_node(node_named("default:dirt")), RegistryError);
    // Replacing through the colon counts as a change too, although it adds no new name.
    EXPECT_THROW(reg.register_node(node_named(":default:stone")), RegistryError);
    EXPECT_THROW(reg.register_craftitem(item_named("default:stick")), RegistryError);
    EXPECT_THROW(reg.register_tool(item_named("default:pick")), RegistryError);
    EXPECT_THROW(reg.register_alias("a:b", "default:stone"), RegistryError);
    EXPECT_THROW(reg.register_alias_force("a:b", "default:stone"), RegistryError);
    EXPECT_THROW(reg.override_node("default:stone", [](NodeDef&) {}), RegistryError);
    EXPECT_THROW(reg.override_item("default:stone", [](ItemDef&) {}), RegistryError);
    EXPECT_THROW(reg.unregister_item("default:stone"), RegistryError);
    EXPECT_THROW(reg.register_entity(e), RegistryError);
    EXPECT_THROW(reg.register_craft(r), RegistryError);
    EXPECT_THROW(reg.clear_craft_output("default:stone"), RegistryError);
    EXPECT_THROW(reg.register_chatcommand("x", {}), RegistryError);
    EXPECT_THROW(reg.register_privilege("x", {}), RegistryError);
    // Lookups and id interning of stored names still work.
    EXPECT_NE(reg.node("default:stone"), nullptr);
    // The freeze covers definitions, not ids: a name met for the first time still gets a new id
    // above the built-in ones.
    EXPECT_GT(reg.id_of("stored:name"), CONTENT_UNKNOWN);
}

}  // namespace
}  // namespace tv
