// The spatial index of objects by block.
#include <algorithm>
#include "engine/players/entity_area.h"
#include "engine/players/object.h"

namespace tv {

Object::~Object() {
    if (index_) index_->erase(*this);
}

void Object::set_pos(Vec3 p) {
    pos_ = p;
    if (index_) index_->moved(*this);
}

ObjectIndex::~ObjectIndex() {
    // Objects may outlive the index. Clearing their back pointers keeps a later set_pos or
    // destructor from calling into a destroyed index.
    for (auto& [b, list] : blocks_)
        for (Object* o : list) o->index_ = nullptr;
    for (Object* o : strays_) o->index_ = nullptr;
}

void ObjectIndex::place(Object& o) {
    if (valid_object_pos(o.pos_)) {
        o.index_block_ = block_of(round_to_node(o.pos_));
        auto& list = blocks_[o.index_block_];
        o.index_slot_ = int(list.size());
        list.push_back(&o);
    } else {
        o.index_slot_ = -1;
        strays_.push_back(&o);
    }
}

void ObjectIndex::unplace(Object& o) {
    if (o.index_slot_ < 0) {
        strays_.erase(std::remove(strays_.begin(), strays_.end(), &o), strays_.end());
        return;
    }
    auto it = blocks_.find(o.index_block_);
    if (it == blocks_.end()) return;
    auto& list = it->second;
    size_t slot = size_t(o.index_slot_);
    // Removal without shifting: the last object fills the gap and learns its new slot. With A, B,
    // C in slots 0 to 2, removing A puts C in slot 0, so order is not kept. When the object is
    // itself the last, both writes change nothing and pop_back drops it.
    if (slot < list.size() && list[slot] == &o) {
        list[slot] = list.back();
        list[slot]->index_slot_ = int(slot);
        list.pop_back();
    }
    // Dropping empty lists keeps blocks_.size() equal to the number of occupied blocks, which
    // for_each_in_blocks weighs against the range it is asked for.
    if (list.empty()) blocks_.erase(it);
}

void ObjectIndex::insert(Object& o) {
    if (o.index_ == this) return;
    if (o.index_) o.index_->erase(o);
    o.index_ = this;
    place(o);
    ++count_;
}

void ObjectIndex::erase(Object& o) {
    if (o.index_ != this) return;
    unplace(o);
    o.index_ = nullptr;
    --count_;
}

void ObjectIndex::moved(Object& o) {
    bool valid = valid_object_pos(o.pos_);
    if (valid && o.index_slot_ >= 0 && block_of(round_to_node(o.pos_)) == o.index_block_) return;
    if (!valid && o.index_slot_ < 0) return;
    // pos_ is already the new position here, but unplace goes by the stored block and slot, so it
    // still finds the old entry.
    unplace(o);
    place(o);
}

}  // namespace tv
