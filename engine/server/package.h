#pragma once
// A package: a folder with an init that registers things. The catalogue of packages the
// executable knows is one list (app/packages.cpp); a world picks from it.
#include <functional>
#include <string>
#include <vector>

namespace tv {

class Server;

struct PackageDef {
    std::string name;
    std::string folder;                       // absolute path of the package folder
    std::vector<std::string> depends;         // must be present and load first
    std::vector<std::string> optional_depends;// load first when present
    std::function<void(Server&)> init;
    bool world_package = false;               // lives in the world's worldmods/ folder
};

}  // namespace tv
