#pragma once
// Buckets: an empty bucket takes a liquid source, a filled one pours it out again. Further
// liquids join through register_liquid from any package loaded after this one.
#include <map>
#include <optional>
#include <string>
#include "engine/server/server.h"

namespace bucket {

tv::PackageDef package();

struct Liquid {
    std::string source, flowing;
    std::optional<std::string> itemname;  // the filled bucket, when the liquid has one
};

// Node name (source or flowing) to its liquid; both names hold the same record.
const std::map<std::string, Liquid>& liquids(tv::Server&);

// Stores the liquid under both node names; with an item name, registers its filled bucket
// (description `name`, image `inventory_image`).
void register_liquid(tv::Server&, const std::string& source, const std::string& flowing,
                     const std::optional<std::string>& itemname, const std::string& inventory_image,
                     const std::string& name);

// True when `pos` is protected for `name` (possibly empty): the attempt is logged and
// reported as a protection violation, and the caller must not go on.
bool check_protection(tv::Server&, tv::Pos pos, const std::string& name, const std::string& text);

}  // namespace bucket
