#pragma once
// Readers of the service's login reply: the signed-in user, the account's
// textbooks and its unfamiliar words. Pure functions of the reply text; any
// thread. Each reads the reply through the XML check of ReplyXml.h, and a
// reply refused there gives nothing but the reason in refused. Values that would reach a file name or a request (textbook codes,
// pronunciation paths) are checked here, and what is refused is named in the
// result so that the caller can report it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/common/PrivateInfo.h"
#include "data/wordbook/WordBookTable.h"

// The user part of a login reply.
struct LoginUser {
    // id, nickname and type as sent; user := the typed name when the reply
    // names a user, else empty. The password is left to the caller.
    PrivateInfo info;
    std::optional<std::string> downCount;  // the service's textbook download count
    std::vector<std::string> refused;      // why the reply was not read (ReplyXml.h)
    // The reply was a login reply (an <xml> read in full): the service
    // answered the name and password, naming a user or refusing them.
    bool answered = false;
};

// Reads every top-level <xml>: its <user> and <downcount> children in order;
// an <error> child ends the reading of that element.
LoginUser ReadLoginUser(const std::string& typedUser, const std::string& reply);

// One textbook of the account.
struct LoginBook {
    std::string code;  // a plain file name
    std::string ver;
    std::string name;
};

struct LoginBooks {
    std::vector<LoginBook> books;      // in document order
    std::vector<std::string> refused;  // why a <book> was left out
};

// Every <xml> > <books> > <book>. A book whose code is no plain file name is
// refused.
LoginBooks ReadLoginBooks(const std::string& reply);

struct LoginWords {
    WordRecordList words;              // in document order, without sounds
    std::vector<std::string> refused;  // why a <word> was left out or lost its sound path
};

// Every <word> of the root's <words>, with every value as the service sent
// it (state, flag, dates and counts). A word with a date that is no time is
// refused; a word whose soundurl is no file-server path keeps no soundurl.
LoginWords ReadLoginWords(const std::string& reply);
