// Craft items that circuit devices take as ingredients.
#include "mods/duroruze/duroruze_materials/init.h"
#include "engine/server/server.h"

namespace duroruze_materials {

namespace {

struct Material { const char* name; const char* description; const char* image; };

const Material MATERIALS[] = {
    {"duroruze_materials:glue", "Glue", "kervo_glue.png"},
    {"duroruze_materials:fiber", "Fiber", "kervo_fiber.png"},
    {"duroruze_materials:silicon", "Silicon", "kervo_silicon.png"},
};

// The cooking recipes form a chain: one sapling cooks into 2 glue, and each glue into 6 fiber, so
// a sapling ends up as 12 fiber.
void init(tv::Server& s) {
    tv::Registry& reg = s.registry();
    for (const Material& m : MATERIALS) {
        tv::ItemDef def;
        def.name = m.name;
        def.description = m.description;
        def.inventory_image = m.image;
        reg.register_craftitem(def);
    }
    reg.register_craft(tv::cooking_recipe("default:sapling", "duroruze_materials:glue 2", 2));
    reg.register_craft(tv::cooking_recipe("duroruze_materials:glue", "duroruze_materials:fiber 6", 4));
    tv::CraftRecipe silicon;
    silicon.output = "duroruze_materials:silicon 4";
    // A two by two shape with the ingot at the lower right. The ingot is what sets it apart from
    // four sand, which the base game turns into sandstone.
    silicon.recipe = {{"default:sand", "default:sand"}, {"default:sand", "default:steel_ingot"}};
    reg.register_craft(silicon);
}

}  // namespace

// Nothing is registered here; init is only stored, and the items appear once the engine calls it.
tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "duroruze_materials";
    def.folder = TV_PACKAGE_DIR;
    def.init = init;
    return def;
}

}  // namespace duroruze_materials
