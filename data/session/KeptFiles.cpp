// KeptFiles: the user's databases and textbook files kept aside as damaged.

#include "data/session/KeptFiles.h"

#include <string>
#include <utility>

#include "data/common/ErrorReport.h"
#include "data/db/DatabaseDamage.h"
#include "data/wordbook/WordBookTable.h"

namespace {

constexpr const char* kFunc = "void CUser::SetAsideDamagedData()";

struct UserDatabase {
    const char* file;
    damaged::DataKind kind;
};
// The kind decides in LoginRun::NoteRestored which part of the sign-in must have succeeded before
// the file counts as restored.
constexpr UserDatabase kUserDatabases[] = {
    {"userbook.db", damaged::DataKind::StudyState},
    {"book.db", damaged::DataKind::Catalogue},
    {wordbook::kDatabaseFile, damaged::DataKind::WordBook},
    {"log.db", damaged::DataKind::StudyLog},
};

}  // namespace

void KeptFiles::SetAsideDamagedDatabases(const std::string& folder) {
    for (const UserDatabase& database : kUserDatabases) {
        const std::string path = folder + database.file;
        const std::string damage = dbdamage::DamageOf(path);
        if (damage.empty()) continue;
        ReportError(kFunc, std::string(database.file) + " is damaged", damage);
        // Only a file really set aside is noted. The path noted is the one built from the folder,
        // which NoteRestored later matches by its prefix.
        if (auto kept = damaged::SetAside(path)) NoteKept({database.kind, path, std::move(*kept)});
    }
}

// Without an identity from the read there is nothing to compare, so the file stays where it is.
void KeptFiles::SetAsideDamagedBook(const std::string& path, const std::optional<damaged::FileIdentity>& read) {
    // A file put in its place since it was read (a download just ended) is not the damaged one.
    if (!read || damaged::IdentityOf(path) != read) return;
    if (auto kept = damaged::SetAside(path)) NoteKept({damaged::DataKind::Textbook, path, std::move(*kept)});
}

void KeptFiles::NoteKept(damaged::KeptFile file) {
    std::function<void()> listener;
    {
        std::lock_guard lock(m_keptMutex);
        m_kept.push_back(std::move(file));
        listener = m_keptListener;
    }
    // Called on a copy after the lock is released, so the listener may call TakeKeptFiles without
    // deadlocking. A listener being replaced at that moment can still get this one call.
    if (listener) listener();
}

// broughtBack runs under the list's lock and must not call back into this object. Files already
// taken are no longer in the list and stay unmarked.
void KeptFiles::MarkRestored(const std::function<bool(const damaged::KeptFile&)>& broughtBack) {
    std::lock_guard lock(m_keptMutex);
    for (damaged::KeptFile& file : m_kept) {
        if (broughtBack(file)) file.restored = true;
    }
}

std::vector<damaged::KeptFile> KeptFiles::TakeKeptFiles() {
    std::lock_guard lock(m_keptMutex);
    return std::exchange(m_kept, {});
}

void KeptFiles::SetKeptFilesListener(std::function<void()> listener) {
    std::lock_guard lock(m_keptMutex);
    m_keptListener = std::move(listener);
}
