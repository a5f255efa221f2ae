#include "db/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "db/schema.h"
#include "seed.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace kyt::test {
namespace {

using db::Database;
using db::Failure;
using db::Road;

// Nothing is created or changed by a refused open, and the description names the file.
TEST(Open, RefusesWhatIsNotOneOfOurDatabases)
{
    TempDir dir;
    sqlite3* other = nullptr;
    sqlite3_open(dir.file("other.db").c_str(), &other);
    sqlite3_exec(other, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    writeFile(dir.file("notes.db"), std::string(2048, 'x'));
    writeFile(dir.file("damaged.db"), std::string(4096, '\x5a'));
    const std::pair<std::string, int32_t> files[] = {
        {"missing.db", 0}, {"", 0}, {"notes.db", 0}, {"damaged.db", db::kErrInconsistent}, {"other.db", 0}};
    for (const auto& [name, number] : files) {
        const std::string path = name.empty() ? dir.path().string() : dir.file(name);
        SCOPED_TRACE(path);
        const auto before = std::filesystem::exists(path) ? readFile(path) : std::string("<none>");
        Failure failure;
        EXPECT_FALSE(Database::open(path, Road::Query, failure));
        EXPECT_NE(failure.number, 0);
        EXPECT_EQ(failure.number, number ? number : failure.number) << failure.description;
        EXPECT_NE(failure.description.find(path), std::string::npos) << failure.description;
        EXPECT_EQ(std::filesystem::exists(path) ? readFile(path) : std::string("<none>"), before);
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    }
}

TEST_F(DatabaseTest, OpenRefusesAReadOnlyFile)
{
    chmod(path.c_str(), 0444);
    reachableFor(path);
    // 0: refused as read-only; 1: opened; 2: refused for another reason.
    const int result = runUnprivileged([&] {
        Failure failure;
        if (Database::open(path, Road::Connector, failure))
            return 1;
        return failure.description.find("read-only") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
}

TEST(Create, NeverReplacesAFileAndLeavesNothingBehindWhenTheBranchesFail)
{
    TempDir dir;
    const std::string path = dir.file("kyt.db");
    writeFile(path, "precious");
    Failure failure;
    EXPECT_FALSE(Database::create(path, failure));
    EXPECT_NE(failure.description.find(path), std::string::npos);
    EXPECT_EQ(readFile(path), "precious");

    const std::string other = dir.file("other.db");
    EXPECT_FALSE(Database::create(other, {{"CS", "Computer Science"}, {"cs", "Again"}}, failure));
    EXPECT_EQ(failure.number, db::kErrDuplicateKey) << failure.description;
    EXPECT_FALSE(std::filesystem::exists(other));

    // A new database records the number of the last schema step it was made with.
    ASSERT_TRUE(Database::create(other, failure)) << failure.description;
    int version = 0;
    EXPECT_TRUE(Database::open(other, Road::Connector, failure)->schemaVersion(version, failure));
    EXPECT_EQ(version, db::latestSchemaVersion(db::Engine::SQLite));
}

// A password typed into a server's address never reaches Kyt.ini or a message.
TEST(ServerAddress, IsShownWithoutItsPassword)
{
    const std::pair<std::string, std::string> cases[] = {
        {"postgresql://asha:secret@server/kyt", "postgresql://asha@server/kyt"},
        {"POSTGRES://asha:s%40cret@server:5433/kyt?sslmode=require", "POSTGRES://asha@server:5433/kyt?sslmode=require"},
        {"postgresql://server/kyt?password=secret&sslmode=require", "postgresql://server/kyt?sslmode=require"},
        {"postgresql://server/kyt?sslmode=require&password=secret", "postgresql://server/kyt?sslmode=require"},
        {"postgresql://asha@server/kyt", "postgresql://asha@server/kyt"},
        {"/home/tpo/pass:word@kyt.db", "/home/tpo/pass:word@kyt.db"},
    };
    for (const auto& [given, shown] : cases) {
        EXPECT_EQ(db::withoutPassword(given), shown);
        EXPECT_EQ(db::hasPassword(given), given != shown) << given;
    }
    EXPECT_EQ(db::engineOf(cases[1].first), db::Engine::PostgreSQL);
    EXPECT_EQ(db::engineOf(cases[5].first), db::Engine::SQLite);
}

TEST_F(DatabaseTest, OneStatementPerCallAndARecordsetOnlyReads)
{
    auto db = openDb();
    run(*db, personalInsert({.usn = "1QP22CS001"}));
    Failure failure;
    EXPECT_FALSE(db->exec("DELETE FROM Branch; DELETE FROM Personal", failure));
    EXPECT_EQ(failure.description, "Only one statement can be run at a time.");
    EXPECT_FALSE(db->exec("SELECT 1; DROP TABLE Personal", failure));
    db::Recordset rs;
    EXPECT_FALSE(db->openRecordset("SELECT * FROM Personal; DELETE FROM Personal", rs, failure));
    EXPECT_FALSE(db->openRecordset("DELETE FROM Branch", rs, failure));
    EXPECT_EQ(failure.description, "Only a SELECT can be opened as a recordset.");
    EXPECT_EQ(select(*db, "SELECT * FROM Personal").RecordCount(), 1);
    EXPECT_EQ(select(*db, "SELECT * FROM Branch").RecordCount(), 3);
    // A closing semicolon or comment is not a second statement.
    EXPECT_TRUE(db->exec("UPDATE Personal SET Gender = 'F';  -- done\n", failure)) << failure.description;
}

TEST_F(DatabaseTest, RecordsetIsReadWhole)
{
    auto db = openDb();
    db::Recordset empty = select(*db, "SELECT BranchCode FROM Branch WHERE BranchCode = 'XX'");
    EXPECT_EQ(empty.RecordCount(), 0);
    EXPECT_TRUE(empty.isEOF() && empty.isBOF());
    EXPECT_EQ(empty.fieldNames(), std::vector<std::string>{"BranchCode"});

    db::Recordset rs = select(*db, "SELECT BranchCode, Branch FROM branch ORDER BY BranchCode");
    EXPECT_EQ(rs.RecordCount(), 3);
    std::vector<std::string> codes;
    for (; !rs.isEOF(); rs.MoveNext())
        codes.push_back(rs.field(0).toText() + "=" + rs.field("branch").toText());
    EXPECT_EQ(codes, (std::vector<std::string>{"CS=Computer Science", "EC=Electronics",
                                               "MCA=Master of Computer Applications"}));
    EXPECT_TRUE(rs.field("BranchCode").isNull());  // past the end
    rs.MoveFirst();
    EXPECT_EQ(rs.field("BRANCHCODE").toText(), "CS");
    EXPECT_TRUE(rs.field("nosuch").isNull());
    EXPECT_TRUE(rs.field(7).isNull());
}

// A saved query keeps its text as written and can be set inside a transaction; a query on it sees it as
// it is now, nothing compiled before is reused, and a percentage it makes shows with two decimals at once.
TEST_F(DatabaseTest, ASavedQueryIsKeptAsWrittenAndReadAsItIsNow)
{
    auto db = openDb(Road::Query);
    const std::string text =
        "SELECT USN as USN_FP, Count(*) as SemsCount, format(sum(obtained)/sum(max) * 100,'0.00') AS Percent3To8 From "
        "marks Where education_Level >=2 + 3+ 1 And education_Level <= 2 + 8+ 1 GROUP BY USN";
    Failure failure;
    ASSERT_TRUE(db->setSavedQuery("freepercent", text + " ;", failure)) << failure.description;
    std::string stored;
    ASSERT_TRUE(db->savedQuery("FreePercent", stored, failure));
    EXPECT_EQ(stored, text);
    EXPECT_EQ(select(*db, "SELECT * FROM FreePercent").fieldNames(),
              (std::vector<std::string>{"USN_FP", "SemsCount", "Percent3To8"}));

    const std::string query = "SELECT Seat FROM ser ORDER BY Seat";
    run(*db, personalInsert({.usn = "1QP22CS001"}));
    ASSERT_TRUE(db->begin(failure));
    EXPECT_FALSE(db->begin(failure));  // never nested
    ASSERT_TRUE(db->setSavedQuery("ser", "SELECT USN AS Seat FROM Personal", failure)) << failure.description;
    EXPECT_FALSE(db->setSavedQuery("ser", "SELECT nosuch FROM Personal", failure));
    EXPECT_TRUE(db->inTransaction());
    ASSERT_TRUE(db->commit(failure));
    run(*db, personalInsert({.usn = "1QP22CS002"}));
    EXPECT_EQ(column(*db, query, "Seat"), (std::vector<std::string>{"1QP22CS001", "1QP22CS002"}));
    ASSERT_TRUE(db->setSavedQuery("ser", "SELECT Name AS Seat FROM Personal WHERE USN = '1QP22CS002'", failure))
        << failure.description;
    run(*db, personalInsert({.usn = "1QP22CS003", .name = "Chitra"}));
    EXPECT_EQ(column(*db, query, "Seat"), std::vector<std::string>{"Asha Rao"});
    ASSERT_TRUE(db->setSavedQuery("ser", "SELECT format(72.5, '0.00') AS Seat FROM Personal LIMIT 1", failure))
        << failure.description;
    EXPECT_EQ(column(*db, query, "Seat"), std::vector<std::string>{"72.50"});
}

TEST_F(DatabaseTest, ARejectedSavedQueryKeepsTheOldOne)
{
    const std::pair<const char*, const char*> rejected[] = {
        {"FreePercent", "SELECT nosuch FROM marks"},
        {"FreePercent", "SELECT usn FROM marks WHERE usn like 'a"},
        {"FreePercent", "DELETE FROM marks"},
        {"FreePercent", "SELECT 1; DROP TABLE Marks"},
        {"NoSuchQuery", "SELECT * FROM marks"},
    };
    auto db = openDb(Road::Query);
    std::string before;
    Failure failure;
    ASSERT_TRUE(db->savedQuery("FreePercent", before, failure));
    run(*db, personalInsert({.usn = "1QP22CS001"}));
    run(*db, marksInsert("1QP22CS001", 3, 70, 100));
    for (auto [name, sql] : rejected) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(db->setSavedQuery(name, sql, failure));
        EXPECT_NE(failure.number, 0);
        std::string after;
        ASSERT_TRUE(db->savedQuery("FreePercent", after, failure));
        EXPECT_EQ(after, before);
        db::Recordset rs = select(*db, "SELECT * FROM FreePercent");
        EXPECT_EQ(rs.RecordCount(), 1);
        EXPECT_EQ(rs.field("Percent1To6").toText(), "70.00");
        EXPECT_FALSE(db->inTransaction());
    }
}

}  // namespace
}  // namespace kyt::test
