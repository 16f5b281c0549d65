#pragma once
// The table serializer: values to text and back. Reading never runs code; any text that is
// not a well-formed value gives an error result. Numbers round-trip exactly; nil holes in
// lists survive; cycles and non-finite numbers are refused when writing.
#include <string>
#include "engine/core/result.h"
#include "engine/core/value.h"

namespace tv {

Result<std::string> serialize(const Value& v);
Result<Value> deserialize(const std::string& text);

// Readable text of any value, tables written out (used by players' print output).
std::string dump(const Value& v);

// Shortest decimal form with up to 14 significant digits, whole numbers without a point:
// the form numbers take in form strings.
std::string format_number(double n);

}  // namespace tv
