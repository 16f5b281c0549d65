// Node metadata and node timers as packages see them.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include "engine/server/internals.h"

namespace tv {

namespace {
// save_point writes only blocks whose dirty flag is set, so a change made straight through a table
// pointer has to set it here.
void mark_dirty(Server& s, Pos p) {
    if (MapBlock* b = s.map().get_block_of(p)) b->dirty = true;
}
}  // namespace

// A field that is absent and one that is stored empty both read as ""; contains() tells them
// apart.
std::string Server::MetaRef::get_string(const std::string& key) const {
    const MetaTable* m = s_->map().meta(pos_);
    if (!m) return "";
    auto it = m->fields.find(key);
    return it == m->fields.end() ? "" : it->second;
}

void Server::MetaRef::set_string(const std::string& key, const std::string& value) {
    // A write to an unloaded block is logged and dropped, whereas inventory() has to throw because
    // it must return a reference.
    if (!s_->map().is_loaded(pos_)) {
        s_->log(LogLevel::error, "metadata write at " + pos_to_string(pos_) + ": block not loaded");
        return;
    }
    // Setting an empty value removes the field.
    if (value.empty()) {
        MetaTable* m = s_->map().meta(pos_);
        // Nothing was there to remove, so the block is not marked for saving.
        if (!m || !m->fields.erase(key)) return;
        // Once the last content is gone the whole table goes too; m must not be used after this
        // call.
        if (m->empty()) s_->map().meta_clear(pos_);
        mark_dirty(*s_, pos_);
        return;
    }
    s_->map().meta_create(pos_).fields[key] = value;
}

// The leading whole number of the field, as players' text fields are read; 0 otherwise.
int Server::MetaRef::get_int(const std::string& key) const {
    // "12abc" reads as 12, "3.9" as 3 and "abc" as 0.
    std::string v = get_string(key);
    const char* b = v.c_str();
    while (*b == ' ' || *b == '\t') ++b;
    char* end = nullptr;
    long long n = std::strtoll(b, &end, 10);
    if (end == b) return 0;
    // strtoll stops at the limits of long long, so a longer run of digits ends up clamped here as
    // well.
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return int(n);
}

// Zero is stored as the text "0", which is not empty, so it does not remove the field.
void Server::MetaRef::set_int(const std::string& key, int value) { set_string(key, std::to_string(value)); }

double Server::MetaRef::get_float(const std::string& key) const {
    std::string v = get_string(key);
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    // strtod accepts "inf" and "nan" as numbers, hence the second test.
    if (end == v.c_str() || !std::isfinite(d)) return 0;
    return d;
}

void Server::MetaRef::set_float(const std::string& key, double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);  // shortest text that reads back exactly
    // to_chars writes no closing null, so the string is cut at r.ptr.
    set_string(key, std::string(buf, r.ptr));
}

bool Server::MetaRef::contains(const std::string& key) const {
    const MetaTable* m = s_->map().meta(pos_);
    return m && m->fields.count(key);
}

std::map<std::string, std::string> Server::MetaRef::fields() const {
    const MetaTable* m = s_->map().meta(pos_);
    return m ? m->fields : std::map<std::string, std::string>{};
}

// Creates the table when there is none. The reference points into the map's own table, so don't
// hold it across a set_node, a clear or an unload at this position.
Inventory& Server::MetaRef::inventory() {
    if (!s_->map().is_loaded(pos_)) throw std::runtime_error("inventory at " + pos_to_string(pos_) + ": block not loaded");
    MetaTable& m = s_->map().meta_create(pos_);
    m.inventory.set_item_lookup(&s_->registry());
    return m.inventory;
}

MetaTable Server::MetaRef::to_table() const {
    const MetaTable* m = s_->map().meta(pos_);
    return m ? *m : MetaTable();
}

void Server::MetaRef::from_table(const MetaTable& t) {
    if (!s_->map().is_loaded(pos_)) return;
    if (t.empty()) {
        s_->map().meta_clear(pos_);
        return;
    }
    MetaTable& m = s_->map().meta_create(pos_);
    m = t;
    // Done after the copy, which replaces the whole inventory, so the lookup is this server's
    // registry whatever t carried.
    m.inventory.set_item_lookup(&s_->registry());
}

void Server::MetaRef::clear() { s_->map().meta_clear(pos_); }

void Server::TimerRef::start(double timeout) { set(timeout, 0); }

void Server::TimerRef::set(double timeout, double elapsed) {
    if (!s_->map().is_loaded(pos_)) return;
    // Written as a negation so that NaN also lands here; a timeout of 0 or less stops the timer.
    if (!(timeout > 0) || !std::isfinite(timeout)) {
        stop();
        return;
    }
    if (!(elapsed >= 0) || !std::isfinite(elapsed)) elapsed = 0;
    s_->map().timer_create(pos_) = NodeTimer{timeout, elapsed};
}

void Server::TimerRef::stop() { s_->map().timer_clear(pos_); }

double Server::TimerRef::get_timeout() const {
    const NodeTimer* t = s_->map().timer(pos_);
    return t ? t->timeout : 0;
}

double Server::TimerRef::get_elapsed() const {
    const NodeTimer* t = s_->map().timer(pos_);
    return t ? t->elapsed : 0;
}

bool Server::TimerRef::is_started() const {
    const NodeTimer* t = s_->map().timer(pos_);
    return t && t->running();
}

}  // namespace tv
