// default:bookshelf: 16 slots that take books, one to a slot.
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

// The shelf's list refers to its context and not to a position, so one text serves every
// bookshelf. The player's main list is drawn in two parts: 8 slots in the hotbar row, then 3 rows
// of 8 starting at index 8, 32 in all.
std::string bookshelf_form() {
    return "size[8,7;]" + gui_bg + gui_bg_img + gui_slots +
           "list[context;books;0,0.3;8,2;]"
           "list[current_player;main;0,2.85;8,1;]"
           "list[current_player;main;0,4.08;8,3;8]" +
           get_hotbar_bg(0, 2.85);
}

namespace {
// A missing player gives an empty name, so the log handlers below can run without one.
std::string name_of(tv::Player* p) { return p ? p->name() : ""; }
}

void register_bookshelf(tv::Server& server) {
    tv::NodeDef d;
    d.name = "default:bookshelf";
    d.description = "Bookshelf";
    d.tiles = {"default_wood.png", "default_wood.png", "default_bookshelf.png"};
    d.groups = {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};
    d.sounds = node_sound_wood_defaults();
    d.is_ground_content = false;
    const std::string form = bookshelf_form();
    // The form is captured by value, because the handler is called long after this function has
    // returned.
    d.on_construct = [form](tv::Server& s, tv::Pos pos) {
        auto meta = s.get_meta(pos);
        meta.set_string("formspec", form);
        // The 16 slots must match the 8 by 2 grid drawn by bookshelf_form.
        meta.inventory().set_size("books", 8 * 2);
    };
    d.can_dig = [](tv::Server& s, tv::Pos pos, tv::Player*) {
        return s.get_meta(pos).inventory().is_empty("books");
    };
    // The result is the number of items let in. Five books offered to an empty slot yield 1, and
    // an occupied slot yields 0.
    d.allow_metadata_inventory_put = [](tv::Server& s, tv::Pos pos, const std::string& list, int index, const tv::ItemStack& stack, tv::Player*) {
        if (list != "books") return 0;
        bool book = s.registry().item_in_group(stack.name, "book");
        return book && s.get_meta(pos).inventory().get_stack(list, index).empty() ? 1 : 0;
    };
    // The item is looked up in its source slot, since a move passes no stack. An occupied target
    // refuses, so a slot never gains a second book this way.
    d.allow_metadata_inventory_move = [](tv::Server& s, tv::Pos pos, const std::string& from_list, int from_index,
                                         const std::string& to_list, int to_index, int, tv::Player*) {
        if (to_list != "books") return 0;
        tv::Inventory& inv = s.get_meta(pos).inventory();
        bool book = inv.get_stack(from_list, from_index).name == "default:book";
        return book && inv.get_stack(to_list, to_index).empty() ? 1 : 0;
    };
    d.on_metadata_inventory_move = [](tv::Server& s, tv::Pos pos, const std::string&, int, const std::string&, int, int, tv::Player* p) {
        s.log(tv::LogLevel::action, name_of(p) + " moves stuff in bookshelf at " + tv::pos_to_string(pos));
    };
    d.on_metadata_inventory_put = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack&, tv::Player* p) {
        s.log(tv::LogLevel::action, name_of(p) + " moves stuff to bookshelf at " + tv::pos_to_string(pos));
    };
    d.on_metadata_inventory_take = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack&, tv::Player* p) {
        s.log(tv::LogLevel::action, name_of(p) + " takes stuff from bookshelf at " + tv::pos_to_string(pos));
    };
    server.registry().register_node(std::move(d));
}

}  // namespace default_
