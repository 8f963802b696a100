#pragma once
// The main program's side of updates: fetch the update server's list for
// this version into "update/update.txt" of the data folder and tell whether
// it offers an update (a list signed for this product and a newer version);
// and, before the updater starts, put a new updater that an earlier update
// left staged in "update/updater" in its place. The list's entries and their
// checks belong to the updater, which fetches and verifies the list again
// itself. Any thread (the login frame runs the check on a worker); the fetch
// is bounded by the HTTP time-outs and ends early when it is cancelled.

#include <atomic>
#include <string>

#include "data/app/UpdateJournal.h"
#include "data/net/HttpRequest.h"

enum class UpdateList {
    Unreachable,  // no answer: nothing changes
    Refused,      // an error status: not a list
    ErrorPage,    // a 2xx answer that is a markup page (a portal, a proxy), not a list
    Untrusted,    // lines, but not signed for this product and a newer version (UpdateListSignature.h)
    Empty,        // nothing to update
    Offered,      // a signed list of at least one file: ask the user
};

// The list address for the program version: update server +
// "/upgrade/update.py?product=kestrana&ver=" + version.
std::string UpdateListUrl(const std::string& version);

// What an answer to the list request means for a program of runningVersion
// that trusts lists signed with publicKey (base64).
UpdateList ClassifyUpdateList(const HttpReply& reply, const std::string& publicKey, const std::string& runningVersion);

// Fetches the list for this program's version. An answer that is a list
// (Empty or Offered) replaces "update/update.txt" of the data folder
// (whole, never half written); any other leaves the file as it was. A list
// that cannot be written is reported and offers nothing. When *cancel turns
// true the fetch ends at once as Unreachable (null: no cancel).
UpdateList CheckForUpdate(const std::string& dataDir, const std::atomic<bool>* cancel = nullptr);

// True when an installation of the data folder's staged files was cut off.
bool InstallationWasCutOff(const std::string& dataDir);

// Renames the staged updater over the program's updater, so a running
// updater is never written into; across file systems it is copied beside the
// target first and renamed from there. The result may be run. True when
// nothing was staged or it is now in place; false (reported) leaves both
// files as they were.
bool InstallStagedUpdater(const std::string& stagedPath, const std::string& targetPath);
