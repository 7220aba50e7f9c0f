/*
 * Runs SQLite statements for a page: handle picks the operation from kOperations, arguments are
 * checked at once, and the database work goes to the pool as a job. A load stores a Connection in
 * a shared map under its full "sqlite:" name; execute and select look it up there, so a load must
 * have finished first, and close takes it out again. One mutex guards the map, and each connection
 * has its own for running statements. Jobs hold shared pointers to what they use, not the bridge.
 */
#include "bridges/sql.hpp"

#include <sqlite3.h>

#include <cctype>
#include <limits>

#include "bridges/scope.hpp"
#include "bridges/support.hpp"
#include "framework/args.hpp"

namespace caisse::bridges {

namespace fs = std::filesystem;

// The mutex is held for a whole statement, from preparing it to reading its counters. Copying is
// off because the object owns the handle.
struct SqlBridge::Connection {
    sqlite3* db = nullptr;
    std::mutex mutex;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Runs when the last shared pointer goes, so a job still working keeps the database open. A
    // failed open may also leave a handle here, which has to be closed too.
    ~Connection() {
        if (db) sqlite3_close_v2(db);
    }
};

namespace {

using Connections = std::map<std::string, std::shared_ptr<SqlBridge::Connection>>;

// Finalizes the statement on every way out, including a failed bind or a step that ends in an
// error.
struct StatementFree {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFree>;

// "sqlite:<name>" with a plain file name: no folders, nothing hidden above.
Result<std::string> file_name_of(const std::string& db) {
    // "sqlite:shop.db" gives "shop.db", while "sqlite:a/b.db" and "sqlite:.." are refused.
    const std::string prefix = "sqlite:";
    if (db.rfind(prefix, 0) != 0) return err("database names begin with sqlite:");
    std::string name = db.substr(prefix.size());
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return err("invalid database name: " + db);
    return name;
}

Result<std::shared_ptr<SqlBridge::Connection>> open_database(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // The error is not examined here: if the folder could not be made, opening the file below
    // fails and reports it.
    fs::create_directories(folder, ec);
    // Both sides are resolved so that the comparison still holds when the data folder itself is
    // reached through a symbolic link.
    auto real_folder = resolve_real_path(folder.string());
    auto real_file = resolve_real_path((folder / name).string());
    // A symbolic link in the folder pointing elsewhere is refused.
    if (!real_folder || !real_file || real_file->parent_path() != *real_folder)
        return err("database outside the application's data folder: " + name);
    auto c = std::make_shared<SqlBridge::Connection>();
    // SQLITE_OPEN_NOFOLLOW refuses a path containing a symbolic link, which is why the resolved
    // path is passed and not folder / name.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(real_file->c_str(), &c->db, flags, nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the connection is destroyed on
        // return. The handle is null only when SQLite could not allocate it.
        std::string why = c->db ? sqlite3_errmsg(c->db) : "out of memory";
        return err("cannot open database " + name + ": " + why);
    }
    // These limits are set before the connection is shared, so they hold from the first statement.
    // A limit of zero makes ATTACH fail.
    sqlite3_limit(c->db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Waits up to 5 seconds for a lock held by another connection. The wait happens inside run, so
    // other statements on this connection wait as well.
    sqlite3_busy_timeout(c->db, 5000);
    return c;
}

Result<void> bind(sqlite3_stmt* s, int index, const Json& v) {
    int rc = SQLITE_OK;
    if (v.is_null()) {
        rc = sqlite3_bind_null(s, index);
    } else if (v.is_boolean()) {
        // SQLite has no boolean type: true is stored as 1 and is read back as a number.
        rc = sqlite3_bind_int(s, index, v.get<bool>() ? 1 : 0);
    } else if (v.is_number_unsigned()) {
        // Unsigned values are tested before the general integer case, which accepts them too.
        // 9223372036854775807 is the largest that fits; one more is refused instead of turning
        // negative.
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<sqlite3_int64>::max()))
            return err("value " + std::to_string(index) + " is out of range");
        rc = sqlite3_bind_int64(s, index, static_cast<sqlite3_int64>(u));
    } else if (v.is_number_integer()) {
        rc = sqlite3_bind_int64(s, index, v.get<std::int64_t>());
    } else if (v.is_number_float()) {
        rc = sqlite3_bind_double(s, index, v.get<double>());
    } else if (v.is_string()) {
        const auto& text = v.get_ref<const std::string&>();
        rc = sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        const std::string text = v.dump();  // arrays and objects are stored as JSON text
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because `text` is gone at the
        // end of this block, before the statement runs.
        rc = sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) return err(std::string("cannot bind value ") + std::to_string(index));
    return {};
}

// Returns a statement with all its values bound, ready to step. `values` must be an array, which
// run_statement ensures.
Result<Statement> prepare(sqlite3* db, const std::string& query, const Json& values) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, query.c_str(), static_cast<int>(query.size()), &raw, &tail) != SQLITE_OK)
        return err(std::string(sqlite3_errmsg(db)));
    Statement s(raw);
    // Text that is blank or only a comment prepares without error but yields no statement.
    if (!s) return err("empty query");
    // Only spaces and semicolons may follow the statement: "SELECT 1; " passes, while "SELECT 1;
    // SELECT 2" and a comment after the semicolon are refused.
    for (; tail && *tail; ++tail) {
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return err("only one statement per query");
    }
    // This is the highest parameter number, not the number of uses: "a = ?1 OR b = ?1" takes one
    // value.
    const int expected = sqlite3_bind_parameter_count(s.get());
    if (static_cast<int>(values.size()) != expected)
        return err("the query takes " + std::to_string(expected) + " values, " + std::to_string(values.size()) +
                   " given");
    for (int i = 0; i < expected; ++i) {
        // SQLite numbers parameters from 1, the array from 0.
        if (auto b = bind(s.get(), i + 1, values[static_cast<std::size_t>(i)]); !b) return err(b.error());
    }
    return s;
}

Json column_value(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
            return Json(static_cast<std::int64_t>(sqlite3_column_int64(s, i)));
        case SQLITE_FLOAT:
            return Json(sqlite3_column_double(s, i));
        case SQLITE_TEXT: {
            // The text is fetched before its length, because fetching may convert the value and
            // change its byte count. Using the length keeps any NUL inside the text.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
            return Json(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, i))));
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, i));
            // A blob reaches the page as an array of byte values; an empty one gives an empty
            // array.
            return Json(std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(s, i)));
        }
        default:
            return Json(nullptr);
    }
}

Result<Json> run(SqlBridge::Connection& c, const std::string& query, const Json& values, bool rows) {
    // Held until the result is built: the error message, change count and last row id belong to
    // the connection, and another statement in between would replace them.
    std::lock_guard lock(c.mutex);
    auto s = prepare(c.db, query, values);
    if (!s) return err(s.error());
    Json out = Json::array();
    for (;;) {
        const int rc = sqlite3_step(s->get());
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) return err(std::string(sqlite3_errmsg(c.db)));
        // Without `rows`, results are skipped but stepping goes on to the end, so an INSERT with
        // RETURNING still completes.
        if (!rows) continue;
        Json row = Json::object();
        // Rows are keyed by column name, so two columns with the same name leave only the later
        // value; an alias keeps both.
        for (int i = 0, n = sqlite3_column_count(s->get()); i < n; ++i)
            row[sqlite3_column_name(s->get(), i)] = column_value(s->get(), i);
        out.push_back(std::move(row));
    }
    if (rows) return out;
    // Statements that change no rows by themselves, such as CREATE TABLE, leave both numbers as an
    // earlier statement set them.
    return Json{{"rowsAffected", static_cast<std::int64_t>(sqlite3_changes64(c.db))},
                {"lastInsertId", static_cast<std::int64_t>(sqlite3_last_insert_rowid(c.db))}};
}

}  // namespace

// The map and its mutex are shared so that a job on the pool can outlast the bridge. `runtime` is
// kept by reference and must outlive it.
SqlBridge::SqlBridge(framework::Runtime& runtime, std::function<fs::path()> data_dir)
    : runtime_(runtime),
      data_dir_(std::move(data_dir)),
      mutex_(std::make_shared<std::mutex>()),
      open_(std::make_shared<Connections>()) {}

SqlBridge::~SqlBridge() = default;

namespace {

// Holds references into the running handle call, so a job must copy the shared pointers it needs
// and never capture this object.
struct SqlCall {
    framework::BridgeCall& call;
    framework::ArgReader args;
    framework::Runtime& runtime;
    const std::function<std::filesystem::path()>& data_dir;
    const std::shared_ptr<std::mutex>& mutex;
    const std::shared_ptr<Connections>& open;

    void reject(std::string error) const { call.respond.reject(std::move(error)); }
};

void close_databases(SqlCall& c) {
    const Json* db = c.args.find("db");
    if (db && !db->is_null() && !db->is_string()) return c.reject(c.args.error("db", "expected a string"));
    // Connections close on the pool: a statement may still be running.
    auto job = [mutex = c.mutex, open = c.open, name = db && db->is_string() ? db->get<std::string>() : std::string(),
                all = !db || db->is_null()]() -> Result<Json> {
        // Declared outside the locked block so that the connections are released after the map is
        // unlocked; closing a database then does not hold up other calls.
        Connections closing;
        {
            std::lock_guard lock(*mutex);
            if (all) {
                closing.swap(*open);
            } else if (auto it = open->find(name); it != open->end()) {
                closing.insert(*it);
                open->erase(it);
            }
        }
        // True when something was taken out of the map; an unknown name gives false, not an error.
        return Json(!closing.empty());
    };
    answer_on_pool(c.runtime, c.call.respond, std::move(job));
}

// The operations on one database, named "sqlite:<file name>".
using OnDatabase = void (*)(SqlCall&, const std::string& db, const std::string& file);
// Wraps an operation with the checks on "db" they share. It passes on both the full name, which is
// the map key, and the bare file name. `run` here is the parameter, not the function above.
std::function<void(SqlCall&)> on_database(OnDatabase run) {
    return [run](SqlCall& c) {
        auto db = c.args.string("db");
        if (!db) return c.reject(db.error());
        auto file = file_name_of(*db);
        if (!file) return c.reject(file.error());
        run(c, *db, *file);
    };
}

void load(SqlCall& c, const std::string& db, const std::string& file) {
    // data_dir() is called here, while the job is being built, and not on the pool.
    auto job = [mutex = c.mutex, open = c.open, folder = c.data_dir(), name = file, key = db]() -> Result<Json> {
        {
            std::lock_guard lock(*mutex);
            if (open->count(key)) return Json(key);
        }
        // Opened without the map lock, so a slow disk does not block lookups of other databases.
        auto connection = open_database(folder, name);
        if (!connection) return err(connection.error());
        std::lock_guard lock(*mutex);
        open->emplace(key, std::move(*connection));  // a concurrent load of the same name keeps the first
        return Json(key);
    };
    answer_on_pool(c.runtime, c.call.respond, std::move(job));
}

void run_statement(SqlCall& c, const std::string& db, bool rows) {
    auto query = c.args.string("query");
    if (!query) return c.reject(query.error());
    // A missing or null "values" counts as an empty array, which suits a query without parameters.
    Json values = Json::array();
    if (const Json* v = c.args.find("values"); v && !v->is_null()) {
        if (!v->is_array()) return c.reject(c.args.error("values", "expected an array"));
        values = *v;
    }
    std::shared_ptr<SqlBridge::Connection> connection;
    {
        std::lock_guard lock(*c.mutex);
        // Copying the pointer under the lock keeps the connection alive for the job, even if a
        // close removes it from the map meanwhile.
        if (auto it = c.open->find(db); it != c.open->end()) connection = it->second;
    }
    if (!connection) return c.reject("database not loaded: " + db);
    auto job = [connection, q = std::move(*query), values = std::move(values), rows]() -> Result<Json> {
        return run(*connection, q, values, rows);
    };
    answer_on_pool(c.runtime, c.call.respond, std::move(job));
}

// "execute" and "select" differ only in whether rows are collected. Both ignore the file name,
// since the connection is found by its full name.
const OperationTable<SqlCall> kOperations = {
    {"close", close_databases},
    {"load", on_database(load)},
    {"execute",
     on_database([](SqlCall& c, const std::string& db, const std::string&) { run_statement(c, db, false); })},
    {"select", on_database([](SqlCall& c, const std::string& db, const std::string&) { run_statement(c, db, true); })},
};

}  // namespace

void SqlBridge::handle(framework::BridgeCall call) {
    SqlCall c{call, framework::ArgReader(command_name("sql", call), call.args), runtime_, data_dir_, mutex_, open_};
    run_operation(kOperations, "sql", call.operation, c, call.respond);
}

}  // namespace caisse::bridges
