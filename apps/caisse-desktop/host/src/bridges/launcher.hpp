#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "framework/command.hpp"

namespace caisse::bridges {

// Hands files and addresses to the desktop. Called on the main thread; each
// call answers once through its responder (null, or the desktop's error).
class Launcher {
public:
    virtual ~Launcher() = default;
    // The system's default handler for the URI: never a shell command line.
    virtual void open_uri(const std::string& uri, framework::Responder respond) = 0;
    // The file manager showing the item selected, or its folder opened.
    virtual void show_item(const std::filesystem::path& item, framework::Responder respond) = 0;
};

// GIO's default handlers and the file manager's D-Bus interface.
std::shared_ptr<Launcher> desktop_launcher();

}  // namespace caisse::bridges
