// CUser: local data found damaged. The user's databases are looked at at a
// sign-in before anything opens them, a textbook file when it is read; a
// damaged one is kept aside (DamagedFiles.h), a new file takes its place,
// and the windows are told once what was kept and whether the sign-in
// brought the data back from the service.

#include <string>
#include <utility>

#include "data/common/ErrorReport.h"
#include "data/db/DatabaseDamage.h"
#include "data/session/Session.h"
#include "data/wordbook/WordBookTable.h"

namespace {

constexpr const char* kFunc = "void CUser::SetAsideDamagedData()";

struct UserDatabase {
    const char* file;
    damaged::DataKind kind;
};
constexpr UserDatabase kUserDatabases[] = {
    {"userbook.db", damaged::DataKind::StudyState},
    {"book.db", damaged::DataKind::Catalogue},
    {wordbook::kDatabaseFile, damaged::DataKind::WordBook},
    {"log.db", damaged::DataKind::StudyLog},
};

}  // namespace

void CUser::SetAsideDamagedDatabases(const std::string& folder) {
    for (const UserDatabase& database : kUserDatabases) {
        const std::string path = folder + database.file;
        const std::string damage = dbdamage::DamageOf(path);
        if (damage.empty()) continue;
        ReportError(kFunc, std::string(database.file) + " is damaged", damage);
        if (auto kept = damaged::SetAside(path)) NoteKept({database.kind, path, std::move(*kept)});
    }
}

void CUser::SetAsideDamagedBook(const std::string& path, const std::optional<damaged::FileIdentity>& read) {
    // A file put in its place since it was read (a download just ended) is not the damaged one.
    if (!read || damaged::IdentityOf(path) != read) return;
    if (auto kept = damaged::SetAside(path)) NoteKept({damaged::DataKind::Textbook, path, std::move(*kept)});
}

void CUser::NoteKept(damaged::KeptFile file) {
    std::function<void()> listener;
    {
        std::lock_guard lock(m_keptMutex);
        m_kept.push_back(std::move(file));
        listener = m_keptListener;
    }
    if (listener) listener();
}

void CUser::MarkRestored(const std::function<bool(const damaged::KeptFile&)>& broughtBack) {
    std::lock_guard lock(m_keptMutex);
    for (damaged::KeptFile& file : m_kept) {
        if (broughtBack(file)) file.restored = true;
    }
}

std::vector<damaged::KeptFile> CUser::TakeKeptFiles() {
    std::lock_guard lock(m_keptMutex);
    return std::exchange(m_kept, {});
}

void CUser::SetKeptFilesListener(std::function<void()> listener) {
    std::lock_guard lock(m_keptMutex);
    m_keptListener = std::move(listener);
}
