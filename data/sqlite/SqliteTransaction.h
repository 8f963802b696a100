#pragma once
// A transaction for the lifetime of this object: begun in the constructor,
// ended by Commit(), rolled back by the destructor when not committed, so an
// exception or an early return never leaves a transaction open or half done.
// Lives on the stack of the thread that uses the connection.

#include "data/sqlite/SqliteDatabase.h"

class SqliteTransaction {
public:
    enum class Mode {
        Deferred,   // "begin transaction": locks are taken by the statements
        Immediate,  // takes the write lock at once, so a read-then-write cannot be overtaken
    };

    explicit SqliteTransaction(SqliteDatabase& db, Mode mode = Mode::Deferred) : db_(db) {
        db_.Exec(mode == Mode::Immediate ? "begin immediate transaction" : "begin transaction");
    }

    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    ~SqliteTransaction() {
        // SQLite may already have rolled back by itself (a full disk, for one).
        if (committed_ || !db_.InTransaction()) return;
        try {
            db_.Exec("rollback transaction");
        } catch (...) {
            // Nothing more can be done here; the connection's close rolls back.
        }
    }

    // "end transaction". When it fails (the file is locked), the transaction
    // stays open and the destructor rolls it back.
    void Commit() {
        db_.Exec("end transaction");
        committed_ = true;
    }

private:
    SqliteDatabase& db_;
    bool committed_ = false;
};
