/*
 * Drives the SQL bridge against a real SQLite file in a temporary folder. The fixture loads
 * till.db and creates the notes table, then each test sends operations through the bridge and
 * compares the answers. The tests cover bound values, queries that must be refused, and which
 * database names may be loaded.
 */
#include "bridges/sql.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace caisse::bridges::testing {
namespace {

class Sql : public ::testing::Test {
protected:
    Answer sql(const std::string& op, Json args) { return call(bridge, op, std::move(args)); }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its table.
        ASSERT_TRUE(sql("load", {{"db", "sqlite:till.db"}}).ok);
        ASSERT_TRUE(sql("execute", {{"db", "sqlite:till.db"},
                                    {"query", "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT, n REAL)"}})
                        .ok);
    }

    // Order matters: the bridge takes the runtime at construction and its callback reads root.
    // Members are destroyed in reverse, so the bridge goes first.
    TempDir root;
    framework::Runtime runtime{1, 2};
    SqlBridge bridge{runtime, [this] { return root.path() / "data"; }};
};

TEST_F(Sql, ValuesAreBoundNeverSpliced) {
    const std::string hostile = "x'); DROP TABLE notes; --";
    auto ins = sql("execute", {{"db", "sqlite:till.db"},
                               {"query", "INSERT INTO notes (body, n) VALUES ($1, $2)"},
                               {"values", {hostile, 2.5}}});
    ASSERT_TRUE(ins.ok) << ins.value;
    EXPECT_EQ(ins.value, (Json{{"rowsAffected", 1}, {"lastInsertId", 1}}));
    // The insert used $1 and $2, this query uses ?, so both placeholder forms are checked.
    auto rows = sql("select",
                    {{"db", "sqlite:till.db"}, {"query", "SELECT * FROM notes WHERE body = ?"}, {"values", {hostile}}});
    ASSERT_TRUE(rows.ok) << rows.value;
    EXPECT_EQ(rows.value, (Json::array({{{"id", 1}, {"body", hostile}, {"n", 2.5}}})));
    EXPECT_TRUE(fs::exists(root.path() / "data/till.db"));
}

TEST_F(Sql, RefusesWhatWouldLeaveTheOneStatementOrTheFolder) {
    const auto refused = [this](Json args) {
        args["db"] = "sqlite:till.db";
        return sql("execute", args);
    };
    EXPECT_EQ(refused({{"query", "DELETE FROM notes; DROP TABLE notes"}}).value, "only one statement per query");
    EXPECT_EQ(refused({{"query", "INSERT INTO notes (body) VALUES (?)"}}).value, "the query takes 1 values, 0 given");
    const std::string elsewhere = (root.path() / "elsewhere.db").string();
    EXPECT_FALSE(refused({{"query", "ATTACH DATABASE '" + elsewhere + "' AS other"}}).ok);
    EXPECT_FALSE(refused({{"query", "VACUUM INTO '" + elsewhere + "'"}}).ok);
    EXPECT_FALSE(fs::exists(elsewhere));
    // The table survived every attempt.
    EXPECT_TRUE(sql("select", {{"db", "sqlite:till.db"}, {"query", "SELECT count(*) AS n FROM notes"}}).ok);
}

TEST_F(Sql, DatabaseNamesStayInTheDataFolder) {
    fs::create_directories(root.path() / "outside");
    // SetUp's load has already made the data folder. The link's target does not exist, so opening
    // it for creation would make outside/x.db, which is checked below.
    fs::create_symlink(root.path() / "outside/x.db", root.path() / "data/link.db");
    for (const char* name : {"sqlite:../x.db", "sqlite:sub/x.db", "sqlite:", "till.db", "sqlite:link.db"}) {
        EXPECT_FALSE(sql("load", {{"db", name}}).ok) << name;
    }
    EXPECT_FALSE(fs::exists(root.path() / "outside/x.db"));
    // A select does not open a database by itself; load must come first.
    EXPECT_EQ(sql("select", {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}}).value,
              "database not loaded: sqlite:other.db");
    EXPECT_EQ(sql("close", {{"db", "sqlite:till.db"}}).value, true);
    EXPECT_FALSE(sql("select", {{"db", "sqlite:till.db"}, {"query", "SELECT 1"}}).ok);
}

}  // namespace
}  // namespace caisse::bridges::testing
