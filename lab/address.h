#pragma once

#include <QString>

namespace lab {

// Where a lab's submissions are kept, as read from a database address:
//   sqlite:PATH
//   postgresql://[USER[:PASSWORD]@][HOST][:PORT]/DBNAME[?host=/socket/dir&port=N]
// (postgres:// too, as libpq reads it), or empty: an SQLite file in the
// user's data folder.
struct DatabaseAddress {
    enum class Kind { SQLite, PostgreSQL };
    Kind kind = Kind::SQLite;
    QString path; // SQLite: the database file
    QString host; // PostgreSQL: a host name, an address or a socket folder (starts with '/')
    int port = 5432;
    QString user;     // empty: libpq's default, the user running the server
    QString password; // never shown
    QString database;

    // The address for messages: the password left out.
    QString describe() const;
};

// Reads `address`; false with one sentence in *error for an address that is
// refused. The empty address is the default file in
// QStandardPaths::AppDataLocation (its folder is created here).
bool parseAddress(const QString &address, DatabaseAddress *out, QString *error);

} // namespace lab
