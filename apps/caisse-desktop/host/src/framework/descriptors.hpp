#pragma once

namespace caisse::framework {

// Marks every descriptor from `lowest` up close-on-exec. Run just before the
// process replaces itself, so nothing a library opened without the flag (a
// listening socket above all) lives on in the new program and its helpers.
void mark_descriptors_close_on_exec(int lowest = 3);

// Whether `fd` is open and close-on-exec.
bool is_close_on_exec(int fd);

}  // namespace caisse::framework
