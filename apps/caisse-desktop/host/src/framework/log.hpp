#pragma once

#include <string_view>

namespace caisse {

// One diagnostic line on standard error: "<module>: <message>". The line is
// written with a single call so lines from different threads never interleave.
void log_line(std::string_view module, std::string_view message);

}  // namespace caisse
