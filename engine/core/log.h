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

// Keeps an event's text on one printed line whatever it holds: "\n", "\r" and "\xHH" for
// other control bytes (below 0x20 but the tab, and 0x7f); with utf8, also "\xHH" for each
// byte that is not part of valid UTF-8. Backslashes and tabs stay as they are. Text
// without such bytes comes back unchanged.
std::string one_line(const std::string& text, bool utf8 = true);

}  // namespace tv
