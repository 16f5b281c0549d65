/*
 * Maps group names to integers, with an absent group reading as 0.
 */
#pragma once
#include <map>
#include <string>

namespace tv {

using Groups = std::map<std::string, int>;
inline int get_group(const Groups& g, const std::string& name) {
    auto it = g.find(name);
    return it == g.end() ? 0 : it->second;
}

}  // namespace tv
