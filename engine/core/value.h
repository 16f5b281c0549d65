#pragma once
// A dynamic value: what packages keep in queue files, entity save strings and settings
// scripts. Tables have a list part (1-based in the text form, may hold nil holes) and a
// keyed part with text keys.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tv {

struct Table;

class Value {
public:
    using TablePtr = std::shared_ptr<Table>;
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int n) : v_(double(n)) {}
    Value(long n) : v_(double(n)) {}
    Value(long long n) : v_(double(n)) {}
    Value(double n) : v_(n) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(Table t);
    Value(TablePtr t) : v_(std::move(t)) {}

    bool is_nil() const { return v_.index() == 0; }
    bool is_bool() const { return v_.index() == 1; }
    bool is_number() const { return v_.index() == 2; }
    bool is_string() const { return v_.index() == 3; }
    bool is_table() const { return v_.index() == 4; }

    bool as_bool() const { return std::get<bool>(v_); }
    double as_number() const { return std::get<double>(v_); }
    const std::string& as_string() const { return std::get<std::string>(v_); }
    Table& as_table() const { return *std::get<TablePtr>(v_); }
    const TablePtr& table_ptr() const { return std::get<TablePtr>(v_); }

    // Lenient readers for data that came from a file: wrong kinds give the fallback.
    bool truthy() const { return !(is_nil() || (is_bool() && !as_bool())); }
    double number_or(double d) const { return is_number() ? as_number() : d; }
    std::string string_or(const std::string& d) const { return is_string() ? as_string() : d; }
    // Field of a table value; nil for non-tables and missing keys.
    const Value& operator[](const std::string& key) const;
    const Value& at(size_t index1) const;  // 1-based list element; nil when out of range

    Value deep_copy() const;
    // Deep equality; tables compare by content.
    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, double, std::string, TablePtr> v_;
};

struct Table {
    std::vector<Value> list;               // list[0] is element 1
    std::map<std::string, Value> fields;   // keyed part
    Value& operator[](const std::string& key) { return fields[key]; }
    void push(Value v) { list.push_back(std::move(v)); }
};

Value make_table();  // an empty table value

}  // namespace tv
