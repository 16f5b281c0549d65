#pragma once
// Everything the server tells the outside passes here as one event: a kind and a text.
// The console prints each as "KIND: text". Kinds: chat, form, sound, log, console, error,
// and the console's own reply kinds (node, meta, inv, object, ...).
#include <functional>
#include <string>

namespace tv {

enum class LogLevel { error, warning, action, info, verbose };
const char* log_level_name(LogLevel l);

using EventSink = std::function<void(const std::string& kind, const std::string& text)>;

}  // namespace tv
