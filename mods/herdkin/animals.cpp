// The twelve animals, their spawn rules, items and recipes, the beehive, and what a
// right-click does to them (pick-up, taming, shearing, milking).
#include "engine/registry/craft.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/herdkin/init.h"

namespace herdkin {

namespace {

using creatures::MobAnimation;
using creatures::MobDef;
using creatures::MobDrop;

// Edges relative to the animal's position: the small box is 0.4 wide and about 0.2 high, the large
// one 0.8 wide and about 1 high. Both reach slightly below the position.
const tv::Box SMALL{-0.2, -0.01, -0.2, 0.2, 0.2, 0.2};
const tv::Box LARGE{-0.4, -0.01, -0.4, 0.4, 1, 0.4};
// Handed to every spawn rule by spawn(), so the single rules needn't repeat it.
constexpr int TOP_Y = 31000;

// Takes first and last frame in pairs, in the order stand, walk, run, punch. An animal without its
// own run or punch frames leaves these at -1.
MobAnimation frames(int stand0, int stand1, int walk0, int walk1, int run0 = -1, int run1 = -1, int punch0 = -1,
                    int punch1 = -1) {
    MobAnimation a;
    a.speed_normal = 15;
    a.speed_run = 15;
    a.stand_start = stand0, a.stand_end = stand1;
    a.walk_start = walk0, a.walk_end = walk1;
    a.run_start = run0, a.run_end = run1;
    a.punch_start = punch0, a.punch_end = punch1;
    return a;
}

// One row of animal data, filled by position in register_animals. A field added, removed or moved
// here shifts the meaning of the values in each row, so all rows have to change with it.
struct Animal {
    const char* name;
    const char* type;
    int hp_max;
    // Chooses between the two collision boxes.
    bool large;
    const char* mesh;
    const char* texture;
    bool footsteps;
    double view_range;  // 0: not given
    double walk, run;   // run 0: not given
    int damage;
    const char* attack_type;
    std::vector<MobDrop> drops;
    // Damage taken from standing in water, in lava and in light, in this order.
    int water, lava, light;
    const char* follow;
    // Empty for an animal that has no frames to play, such as the rat.
    std::optional<MobAnimation> animation;
};

// Turns a row into a mob definition and adds what the animals have in common: mesh visual, armor
// 200 and the front draw type. Sounds and the right-click handler aren't part of a row; the caller
// sets them on the result before registering it.
MobDef mob_of_row(const Animal& a) {
    MobDef d;
    d.type = a.type;
    d.hp_max = a.hp_max;
    d.collisionbox = a.large ? LARGE : SMALL;
    d.visual = "mesh";
    d.mesh = a.mesh;
    d.textures = {a.texture};
    d.makes_footstep_sound = a.footsteps;
    // 0 leaves the view range that MobDef starts with. The run speed below is different: its 0 is
    // copied.
    if (a.view_range > 0) d.view_range = a.view_range;
    d.walk_velocity = a.walk;
    d.run_velocity = a.run;
    d.damage = a.damage;
    d.attack_type = a.attack_type;
    d.armor = 200;
    d.drops = a.drops;
    d.drawtype = "front";
    d.water_damage = a.water, d.lava_damage = a.lava, d.light_damage = a.light;
    d.animation = a.animation;
    d.follow = a.follow;
    return d;
}

// A drop list with a single entry, raw meat, of which there are between lo and hi.
std::vector<MobDrop> meat(int lo, int hi) { return {{"herdkin:meat_raw", 1, lo, hi}}; }

// The wielded stack less one, back in the hand (creative mode keeps it whole).
void take_one_wielded(tv::Server& s, tv::Player& p) {
    if (s.settings().get_bool("creative_mode")) return;
    // Works on a copy, so the shortened stack has to be put back into the hand.
    tv::ItemStack held = p.wielded_item();
    held.take_item(1);
    p.set_wielded_item(held);
}

// Texture and mesh change together because each picture is drawn for its own shape. A mob without
// an object has no look to change.
void set_look(creatures::Mob& self, const std::string& texture, const std::string& mesh) {
    if (!self.object) return;
    self.object->properties().textures = {texture};
    self.object->properties().mesh = mesh;
}

// Makes a right-click handler that turns the animal into an item. The item name is copied into the
// handler, which outlives this call.
creatures::MobRightclick pick_up(std::string item) {
    return [item](tv::Server& s, creatures::Mob& self, tv::Player& clicker) {
        // An animal already removed but still known must not give its item a second time.
        if (!self.object || self.object->removed()) return;
        give_or_drop(s, clicker, tv::ItemStack(item));
        s.remove_object(self.object->id());
    };
}

// Wheat in the hand means taming or feeding; with anything else the sheep is sheared. The state is
// kept in the mob's fields: tamed, naked (shorn) and food (wheat eaten since the wool last grew
// back).
void sheep_click(tv::Server& s, creatures::Mob& self, tv::Player& clicker) {
    if (clicker.wielded_item().name == "farming:wheat") {
        // The first wheat only tames and isn't counted as food. A shorn sheep that isn't tame
        // therefore needs 1 + 8 wheat to get its wool back.
        if (!self.flag("tamed")) {
            take_one_wielded(s, clicker);
            self.fields["tamed"] = true;
        } else if (self.flag("naked")) {
            take_one_wielded(s, clicker);
            // Counts up to 8: at 7 eaten, this wheat makes 8, the count returns to 0 and the wool
            // is back for the next shearing.
            double food = self.number("food") + 1;
            if (food >= 8) {
                food = 0;
                self.fields["naked"] = false;
                set_look(self, "mobs_sheep.png", "mobs_sheep.x");
            }
            self.fields["food"] = food;
        }
        // Wheat never shears, and a tame sheep with its wool takes none, so nothing is used up
        // then.
        return;
    }
    if (self.flag("naked")) return;
    // Set before the wool is handed out; until it is cleared by feeding, further clicks end at the
    // check above.
    self.fields["naked"] = true;
    // The wool comes from another package. Without it the sheep is still shorn but yields nothing.
    if (s.registry().item("wool:white"))
        give_or_drop(s, clicker, tv::ItemStack("wool:white", int(s.random().range(1, 3))));
    set_look(self, "mobs_sheep_shaved.png", "mobs_sheep_shaved.x");
}

// Trades an empty bucket for a full one. Clicks with other items do nothing.
void cow_click(tv::Server& s, creatures::Mob& self, tv::Player& clicker) {
    if (clicker.wielded_item().name != "bucket:bucket_empty") return;
    // A milked cow only answers with a sound at its place, and the player keeps the bucket.
    if (self.flag("milked")) {
        tv::SoundParams at;
        if (self.object) at.pos = tv::round_to_node(self.object->pos());
        at.gain = 1.0;
        at.max_hear_distance = 32;
        at.loop = false;
        s.sound_play({"cow"}, at);
        return;
    }
    // The empty bucket goes before the full one comes, which can free the slot the milk then uses.
    // Unlike feeding the sheep, this also happens in creative mode.
    clicker.inventory().remove_item("main", tv::ItemStack("bucket:bucket_empty"));
    give_or_drop(s, clicker, tv::ItemStack("herdkin:bucket_milk"));
    // A draw between 1 and 2 decides whether the cow is done, so a cow may give several buckets
    // before it stops.
    if (s.random().range(1, 2) == 1) self.fields["milked"] = true;
}

// Short form for items with just a name, a text and a picture. Empty functions stand for no action
// of their own; note that eating is passed as on_use and setting down an animal as on_place.
void craftitem(tv::Server& s, const std::string& name, const std::string& description, const std::string& image,
               tv::ItemUseFn on_use = {}, tv::ItemUseFn on_place = {}) {
    tv::ItemDef item;
    item.name = name;
    item.description = description;
    item.inventory_image = image;
    item.on_use = std::move(on_use);
    item.on_place = std::move(on_place);
    s.registry().register_craftitem(std::move(item));
}

// Placing the item adds the creature or entity of its name in front of the pointed face.
tv::ItemUseFn adds_itself(std::string name) {
    // Item and entity share one name, so a single string is enough. The player isn't needed, and
    // creative mode isn't looked at: the stack shrinks by one whenever something was added.
    return [name](tv::Server& s, tv::ItemStack stack, tv::Player*, const tv::PointedThing& pt)
               -> std::optional<tv::ItemStack> {
        // Where nothing can be added (not loaded) the item stays in the hand.
        if (pt.is_node() && s.add_entity(tv::to_vec(pt.above), name)) stack.take_item(1);
        return stack;
    };
}

// The lighter limit comes before the darker one. "20, 8" means light from 8 to 20, and swapping
// the two would leave no light level that fits.
void spawn(tv::Server& s, const std::string& name, std::vector<std::string> nodes, int max_light, int min_light,
           int chance, int limit) {
    herdkin::register_spawn(s, name, std::move(nodes), max_light, min_light, chance, limit, TOP_Y);
}

// The ground on which an animal may appear; WILD joins grass, plain dirt and desert for those
// found in more than one landscape.
const std::vector<std::string> GRASS{"default:dirt_with_grass"};
const std::vector<std::string> DESERT{"default:desert_sand"};
const std::vector<std::string> WILD{"default:dirt_with_grass", "default:dirt", "default:desert_sand"};

}  // namespace

// A plant-like block that can be eaten for 4, breaks at once and brings a bee with it when a
// player sets it down. It is crafted from three bees in a row.
void register_beehive(tv::Server& s) {
    tv::NodeDef hive;
    hive.name = "herdkin:uley";
    hive.description = "Uley";
    hive.drawtype = "plantlike";
    hive.visual_scale = 1.0;
    hive.tiles = {"uley.png"};
    hive.inventory_image = "uley.png";
    hive.paramtype = "light";
    hive.sunlight_propagates = true;
    hive.walkable = false;
    hive.groups = {{"fleshy", 3}, {"dig_immediate", 3}};
    hive.sounds = default_::node_sound_defaults();
    hive.on_use = s.item_eat(4);
    hive.after_place_node = [](tv::Server& server, tv::Pos pos, tv::Player* placer, tv::ItemStack&,
                               const tv::PointedThing&) {
        // A hive set without a player stays as it is and gets no bee.
        if (!placer) return false;
        // Sets the same block again, now with a second value of 1, before the bee is added at its
        // position.
        server.set_node(pos, tv::Node("herdkin:uley", 1));
        server.add_entity(tv::to_vec(pos), "herdkin:bee");
        return false;
    };
    // Moves the definition away, so hive must not be used after this line.
    s.registry().register_node(std::move(hive));
    tv::CraftRecipe uley;
    uley.output = "herdkin:uley";
    uley.recipe = {{"herdkin:bee", "herdkin:bee", "herdkin:bee"}};
    s.registry().register_craft(std::move(uley));
}

// Registers each animal with its spawn rule, items and recipes. The name an animal is registered
// under is the one its spawn rule and its placing item look for, so these strings have to stay the
// same in each block.
void register_animals(tv::Server& s) {
    auto wheat = "farming:wheat";
    // Shared by the deer and the three horses. It has no run or punch frames, which fits animals
    // whose run speed is 0.
    auto grazer = frames(25, 75, 75, 100);
    // Shared by the two animals that drop 5 to 10 meat; here run is 105 to 135 and punch 70 to
    // 100.
    auto big = frames(0, 30, 35, 65, 105, 135, 70, 100);

    // Sheep, then raw meat, meat and its cooking.
    MobDef sheep = mob_of_row({"herdkin:sheep", "animal", 5, true, "mobs_sheep.x", "mobs_sheep.png", true, 5, 1, 0,
                               0, "", meat(2, 3), 1, 5, 0, wheat, frames(0, 80, 81, 100)});
    sheep.sounds.random = "mobs_sheep";
    // Shearing, taming and feeding replace the plain pick-up that some other animals have.
    sheep.on_rightclick = sheep_click;
    herdkin::register_mob(s, "herdkin:sheep", sheep);
    // Needs light of at least 8, so sheep don't appear in the dark.
    spawn(s, "herdkin:sheep", GRASS, 20, 8, 9000, 1);
    craftitem(s, "herdkin:meat_raw", "Raw Meat", "mobs_meat_raw.png");
    craftitem(s, "herdkin:meat", "Meat", "mobs_meat.png", s.item_eat(8));
    s.registry().register_craft(tv::cooking_recipe("herdkin:meat_raw", "herdkin:meat", 5));

    // Rat, then the rat item and the cooked rat.
    MobDef rat = mob_of_row({"herdkin:rat", "animal", 1, false, "mobs_rat.x", "mobs_rat.png", false, 0, 1, 0, 0, "",
                             {}, 0, 1, 0, "", std::nullopt});
    // Mob and item have the same name. Picking up gives the item, and placing the item adds the
    // mob again, so a rat can be carried about.
    rat.on_rightclick = pick_up("herdkin:rat");
    herdkin::register_mob(s, "herdkin:rat", rat);
    // A lower limit of -1 lies below every light level, so darkness is no obstacle. Stone as
    // ground lets rats appear in caves too.
    spawn(s, "herdkin:rat", {"default:dirt_with_grass", "default:stone"}, 20, -1, 7000, 1);
    craftitem(s, "herdkin:rat", "Rat", "mobs_rat_inventory.png", {}, adds_itself("herdkin:rat"));
    craftitem(s, "herdkin:rat_cooked", "Cooked Rat", "mobs_cooked_rat.png", s.item_eat(3));

    // Bee, then the bee item, the cooked bee and its cooking.
    MobDef bee = mob_of_row({"herdkin:bee", "animal", 1, false, "mobs_bee.x", "mobs_bee.png", false, 0, 1, 0, 0, "",
                             {{"herdkin:med_cooked", 1, 1, 2}}, 0, 1, 0, "", frames(0, 30, 35, 65)});
    // The same round trip as with the rat. The bee item is also what the hive recipe asks for.
    bee.on_rightclick = pick_up("herdkin:bee");
    herdkin::register_mob(s, "herdkin:bee", bee);
    spawn(s, "herdkin:bee", GRASS, 20, -1, 7000, 1);
    craftitem(s, "herdkin:bee", "bee", "mobs_bee_inventar.png", {}, adds_itself("herdkin:bee"));
    craftitem(s, "herdkin:med_cooked", "Cooked med", "mobs_med_inventar.png", s.item_eat(6));
    // The cooked result is the same item a killed bee drops, so both ways lead to the same food.
    s.registry().register_craft(tv::cooking_recipe("herdkin:bee", "herdkin:med_cooked", 5));

    herdkin::register_mob(s, "herdkin:deer", mob_of_row({"herdkin:deer", "animal", 5, true, "mobs_deer2.x", "mobs_deer.png",
                                                true, 5, 1, 0, 0, "", meat(2, 3), 1, 5, 0, wheat, grazer}));
    spawn(s, "herdkin:deer", GRASS, 20, 8, 9000, 1);

    // Horse, then the three horse items, each followed by its rideable entity.
    MobDef horse = mob_of_row({"herdkin:horse", "animal", 5, true, "mobs_horse.x", "mobs_horse.png", true, 5, 1, 0,
                               0, "", meat(2, 3), 1, 5, 0, wheat, grazer});
    // Gives a different item from the animal's own name: placing it adds the rideable horse, not
    // the wild one, so this change goes one way.
    horse.on_rightclick = pick_up("herdkin:horseh1");
    herdkin::register_mob(s, "herdkin:horse", horse);
    spawn(s, "herdkin:horse", GRASS, 20, 8, 9000, 1);
    // One name serves the item and the entity it places; push is handed on to register_horse and
    // is higher for the third horse.
    struct Rideable { const char* name; const char* description; const char* texture; double push; };
    for (const Rideable& r : {Rideable{"herdkin:horseh1", "Horse", "mobs_horseh1.png", 2},
                              Rideable{"herdkin:horsepegh1", "HorseWhite", "mobs_horsepegh1.png", 2},
                              Rideable{"herdkin:horsearah1", "HorseBlack", "mobs_horsearah1.png", 3}}) {
        // adds_itself looks its entity up by name only when a player places the item, so
        // registering the horse on the next line is early enough.
        craftitem(s, r.name, r.description, "mobs_horse_inventar.png", {}, adds_itself(r.name));
        register_horse(s, r.name, r.texture, r.push);
    }

    herdkin::register_mob(s, "herdkin:wolf", mob_of_row({"herdkin:wolf", "monster", 5, true, "mobs_wolf.x", "mobs_wolf.png",
                                                true, 7, 2, 3, 2, "dogfight", meat(2, 3), 1, 5, 2, "",
                                                frames(10, 20, 75, 100, 100, 130, 135, 155)}));
    // At most light 10 and no lower limit, so wolves come in the dark. They also take 2 damage
    // from light, unlike the other animals here.
    spawn(s, "herdkin:wolf", WILD, 10, -1, 11000, 3);

    herdkin::register_mob(s, "herdkin:pumba", mob_of_row({"herdkin:pumba", "animal", 5, true, "mobs_pumba.x", "mobs_pumba.png",
                                                 true, 5, 2, 0, 0, "", meat(2, 3), 1, 5, 0, wheat,
                                                 frames(25, 55, 70, 100)}));
    // Desert sand only, in contrast to the grass of sheep and deer.
    spawn(s, "herdkin:pumba", DESERT, 20, 8, 9000, 1);

    MobDef horse3 = mob_of_row({"herdkin:horse3", "animal", 5, true, "mobs_horse.x", "mobs_horseara.png", true, 5, 1,
                                0, 0, "", meat(2, 3), 1, 5, 0, wheat, grazer});
    // Leads to the rideable horse with the highest push, 3.
    horse3.on_rightclick = pick_up("herdkin:horsearah1");
    herdkin::register_mob(s, "herdkin:horse3", horse3);
    spawn(s, "herdkin:horse3", DESERT, 20, 8, 9000, 1);

    MobDef horse2 = mob_of_row({"herdkin:horse2", "animal", 5, true, "mobs_horse.x", "mobs_horsepeg.png", true, 5, 1,
                                0, 0, "", meat(2, 3), 1, 5, 0, wheat, grazer});
    // The same wild mesh with another texture, and its own rideable horse as the item.
    horse2.on_rightclick = pick_up("herdkin:horsepegh1");
    herdkin::register_mob(s, "herdkin:horse2", horse2);
    spawn(s, "herdkin:horse2", GRASS, 20, 8, 10000, 1);

    herdkin::register_mob(s, "herdkin:jeraf", mob_of_row({"herdkin:jeraf", "animal", 5, true, "mobs_jeraf.x", "mobs_jeraf.png",
                                                 true, 5, 2, 0, 0, "", meat(2, 3), 1, 5, 0, wheat,
                                                 frames(0, 30, 70, 100)}));
    spawn(s, "herdkin:jeraf", DESERT, 20, 8, 9000, 1);

    herdkin::register_mob(s, "herdkin:medved", mob_of_row({"herdkin:medved", "animal", 5, true, "mobs_medved.x",
                                                  "mobs_medved.png", true, 7, 1, 2, 10, "dogfight", meat(5, 10), 1,
                                                  5, 0, "", big}));
    // Typed as an animal although it attacks by dogfight with damage 10. The lower light limit is
    // 0 here, where the wolf has -1.
    spawn(s, "herdkin:medved", WILD, 20, 0, 11000, 3);

    // Cow, then the milk bucket.
    MobDef cow = mob_of_row({"herdkin:cow", "animal", 5, true, "mobs_cow.x", "mobs_cow.png", true, 5, 1, 2, 10, "",
                             meat(5, 10), 1, 5, 0, wheat, big});
    // Milking is all a click does; this animal can't be picked up.
    cow.on_rightclick = cow_click;
    herdkin::register_mob(s, "herdkin:cow", cow);
    spawn(s, "herdkin:cow", WILD, 20, 0, 11000, 3);
    // Drinking heals 8 and leaves the empty bucket, which can be used on a cow again.
    craftitem(s, "herdkin:bucket_milk", "Bucket of Milk", "bucket_milk.png", s.item_eat(8, "bucket:bucket_empty"));
}

}  // namespace herdkin
