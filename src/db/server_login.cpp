#include "db/server_login.h"

#include <libpq-fe.h>

#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "db/database.h"
#include "db/jet_sql.h"

namespace kyt::db {

using jet::lowerCase;

void CloseServerConnection::operator()(pg_conn* conn) const
{
    PQfinish(conn);
}

namespace {

std::mutex& passwordsMutex()
{
    static std::mutex mutex;
    return mutex;
}
PasswordPrompt& passwordPrompt()
{
    static PasswordPrompt prompt;
    return prompt;
}
// Passwords given at the prompt this run, by address and login.
std::unordered_map<std::string, std::string>& givenPasswords()
{
    static std::unordered_map<std::string, std::string> passwords;
    return passwords;
}

}  // namespace

ServerConnection connectToServer(const std::string& address, Failure& failure, const char* database)
{
    const std::string shown = withoutPassword(address);
    auto attempt = [&](const std::string* password) {
        // The address comes after our defaults, so that what it says wins; the encoding is not its to choose.
        std::vector<const char*> keys{"application_name", "connect_timeout", "dbname", "client_encoding"};
        std::vector<const char*> values{"Kyt", "10", address.c_str(), "UTF8"};
        if (database) {
            keys.push_back("dbname");
            values.push_back(database);
        }
        if (password) {
            keys.push_back("password");
            values.push_back(password->c_str());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        return ServerConnection(PQconnectdbParams(keys.data(), values.data(), 1));
    };
    ServerConnection conn = attempt(nullptr);
    if (conn && PQstatus(conn.get()) != CONNECTION_OK && PQconnectionNeedsPassword(conn.get())) {
        const std::string login = PQuser(conn.get()) ? PQuser(conn.get()) : "";
        const std::string key = shown + "\n" + login;
        std::optional<std::string> password;
        {
            std::lock_guard lock(passwordsMutex());
            if (auto found = givenPasswords().find(key); found != givenPasswords().end())
                password = found->second;
        }
        if (!password && passwordPrompt())
            password = passwordPrompt()(shown, login);
        if (password) {
            conn = attempt(&*password);
            if (conn && PQstatus(conn.get()) == CONNECTION_OK) {
                std::lock_guard lock(passwordsMutex());
                givenPasswords()[key] = *password;
            }
        }
    }
    if (conn && PQstatus(conn.get()) == CONNECTION_OK) {
        // The server's notices ("... does not exist, skipping") are no news for the officer.
        PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);
        return conn;
    }
    {
        std::string why = conn ? PQerrorMessage(conn.get()) : "out of memory";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        failure = {kErrOther, "Cannot connect to the database " + shown + " (" + why + ").", true};
        return nullptr;
    }
}

void setPasswordPrompt(PasswordPrompt prompt)
{
    std::lock_guard lock(passwordsMutex());
    passwordPrompt() = std::move(prompt);
}

std::string withoutPassword(const std::string& address)
{
    if (engineOf(address) != Engine::PostgreSQL)
        return address;
    // postgresql://user:secret@host/db -> postgresql://user@host/db; ...?password=secret&... loses the pair.
    std::string out = address;
    const size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const size_t authorityEnd = out.find_first_of("/?", scheme + 3);
        const size_t at = out.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
        if (at != std::string::npos && at > scheme) {
            const size_t colon = out.find(':', scheme + 3);
            if (colon != std::string::npos && colon < at)
                out.erase(colon, at - colon);
        }
    }
    for (size_t at = lowerCase(out).find("password="); at != std::string::npos; at = lowerCase(out).find("password=")) {
        const bool starts = at > 0 && (out[at - 1] == '?' || out[at - 1] == '&' || out[at - 1] == ' ');
        if (!starts)
            break;
        size_t end = out.find_first_of("& ", at);
        if (end == std::string::npos) {
            out.erase(at - 1);
        } else {
            out.erase(at, end + 1 - at);
        }
    }
    return out;
}

bool hasPassword(const std::string& address)
{
    return withoutPassword(address) != address;
}

}  // namespace kyt::db
