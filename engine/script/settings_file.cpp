// Settings files: an operator's file of assignments, run like any other untrusted text and
// read back only for the names asked for.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/script/sandbox.h"

namespace tv::script {

namespace {

// Each phrase completes the sentence "name should be ..." that run_settings_text builds for a
// value of the wrong type. The last return covers a value outside the three enumerators.
const char* type_name(ValueType t) {
    switch (t) {
    case ValueType::number: return "a number";
    case ValueType::string: return "a text";
    case ValueType::boolean: return "true or false";
    }
    return "a value";
}

// Puts the chunk's name before an error only when it is not already there. With chunkname "a.cfg",
// "a.cfg:3: unexpected symbol" comes back unchanged, while "binary chunks are not accepted"
// becomes "a.cfg: binary chunks are not accepted".
std::string named(const std::string& chunkname, const std::string& why) {
    if (why.compare(0, chunkname.size() + 1, chunkname + ":") == 0) return why;
    return chunkname + ": " + why;
}

}  // namespace

SettingsRead run_settings_text(const std::string& text, const std::string& chunkname,
                               const std::vector<SettingWanted>& wanted, const Limits& limits) {
    SettingsRead r;
    // Set before the run, so a text that fails to compile still counts as found and differs from a
    // missing file.
    r.found = true;
    Run run(limits);
    const std::string error = run.run(text, chunkname);
    // A failed run yields no values at all: names assigned before the error are dropped with the
    // rest.
    if (!error.empty()) {
        r.error = named(chunkname, error);
        return r;
    }
    std::string mismatched;
    for (const auto& w : wanted) {
        const Data d = run.get(w.name);
        const Datum& v = d.item();
        // A wanted name that was never assigned, or was assigned nil, is no error and simply has
        // no entry in values.
        if (v.is_nil()) continue;
        bool ok = false;
        switch (w.type) {
        case ValueType::number:
            // Lua arithmetic can yield infinity or NaN, as in 1/0 or 0/0; both are refused and
            // reported as a wrong type.
            ok = v.kind == Datum::Kind::number && std::isfinite(v.number);
            if (ok) r.values[w.name] = v.number;
            break;
        case ValueType::string:
            ok = v.kind == Datum::Kind::string;
            if (ok) r.values[w.name] = v.text;
            break;
        case ValueType::boolean:
            ok = v.kind == Datum::Kind::boolean;
            if (ok) r.values[w.name] = v.boolean;
            break;
        }
        if (!ok) {
            if (!mismatched.empty()) mismatched += ", ";
            mismatched += w.name + " should be " + type_name(w.type);
        }
    }
    // A mismatch spoils only its own name. Values already accepted stay in the result beside the
    // error.
    if (!mismatched.empty()) r.error = named(chunkname, mismatched + " (default kept)");
    return r;
}

SettingsRead run_settings_file(const std::string& path, const std::vector<SettingWanted>& wanted,
                               const Limits& limits) {
    SettingsRead r;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Tested before ec, because status may set ec for a missing path as well, and that case must
    // return without an error.
    if (status.type() == std::filesystem::file_type::not_found) return r;
    if (ec) {
        r.error = path + ": cannot be read (" + ec.message() + ")";
        return r;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        r.error = path + ": not a regular file";
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = path + ": cannot be read";
        return r;
    }
    // Read no more than one byte past the cap: enough to refuse a file that is too long.
    std::string text(limits.source + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    // A file shorter than the buffer ends the read with eof and fail set, which is normal here, so
    // only bad counts as a failure.
    if (in.bad()) {
        r.error = path + ": cannot be read";
        return r;
    }
    return run_settings_text(text, path, wanted, limits);
}

}  // namespace tv::script
