#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/bridge.hpp"
#include "framework/runtime.hpp"

namespace caisse::bridges {

// "sql": SQLite databases in the application's data folder. A database is
// named "sqlite:<file name>"; values are always bound as parameters ($1, ?1
// or ?), never spliced into the text; one statement per call; no attached
// databases, so a statement cannot reach a file outside the folder.
//
//   load {db} -> db
//   execute {db, query, values: [...]} -> {rowsAffected, lastInsertId}
//   select {db, query, values: [...]} -> [{column: value}...]
//   close {db?} -> bool (every database when db is absent)
class SqlBridge final : public framework::Bridge {
public:
    SqlBridge(framework::Runtime& runtime, std::function<std::filesystem::path()> data_dir);
    ~SqlBridge() override;
    std::string_view name() const override { return "sql"; }
    void handle(framework::BridgeCall call) override;

    struct Connection;

private:
    framework::Runtime& runtime_;
    std::function<std::filesystem::path()> data_dir_;
    std::shared_ptr<std::mutex> mutex_;
    std::shared_ptr<std::map<std::string, std::shared_ptr<Connection>>> open_;
};

}  // namespace caisse::bridges
