// DownloadQueue: textbook downloads. A download fetches a textbook reply,
// for a registered user with the user's state in it (DownloadQueue_Sync.cpp),
// then the content's pronunciations word by word, and stores the textbook
// file and its catalogue row. The steps a download waits for run on its own
// worker thread.

#include "data/session/DownloadQueue.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/book/BookContentReply.h"
#include "data/common/ErrorReport.h"
#include "data/common/FileNames.h"
#include "data/common/Settings.h"
#include "data/net/HttpConnections.h"
#include "data/net/HttpRequest.h"
#include "data/net/Mp3Bytes.h"
#include "data/net/ReplyFields.h"
#include "data/session/KeptFiles.h"
#include "data/session/LoginReply.h"
#include "data/session/RunTokens.h"
#include "data/session/SessionNotices.h"
#include "data/session/SessionWorkers.h"
#include "data/session/UserDatabases.h"
#include "platform/Event.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kContentFunc = "UINT CUser::DownloadBookContentThread(LPVOID)";
constexpr const char* kUserBookFunc = "UINT CUser::DownloadUserBookThread(LPVOID)";
constexpr const char* kGuestUnknown = "<error>User matching query does not exist.</error>";

std::string BookRequest(const tagUserStrings& s, bool withState) {
    QueryParams query = {{"userid", s.id}, {"bookcode", s.bookCode}};
    if (withState) query.emplace_back("has_code", "1");
    return BuildUrl(Settings::ServiceUrl(), "/getbook/", query);
}

bool IsGuestId(const std::string& id) {
    return ReplyNumber(id.c_str()) == -1;
}

// The word's unit: the longest unit code the word code begins with.
const tagBookUnit* UnitOfWord(const CBook& book, const std::string& wordCode) {
    const tagBookUnit* found = nullptr;
    for (const auto& [code, unit] : book.m_units) {
        if (wordCode.starts_with(code) && (!found || code.size() > found->code.size())) found = unit.get();
    }
    return found;
}

}  // namespace

DownloadQueue::DownloadQueue(CHttpRequest& http, SessionNotices& notices, SessionWorkers& workers, RunTokens& runs,
                             UserDatabases& databases, KeptFiles& kept)
    : m_http(http), m_notices(notices), m_workers(workers), m_runs(runs), m_databases(databases), m_kept(kept) {}

// ---- The download list and progress ----

void DownloadQueue::AddDownload(const std::string& code) {
    std::lock_guard lock(m_downloadingMutex);
    m_downloading.push_back(code);
}

void DownloadQueue::RemoveDownload(const std::string& code) {
    std::lock_guard lock(m_downloadingMutex);
    const auto it = std::find(m_downloading.begin(), m_downloading.end(), code);
    if (it != m_downloading.end()) m_downloading.erase(it);
}

int DownloadQueue::IsNotDownloading(const std::string& code) {
    return IsListed(code) ? 0 : 1;
}

bool DownloadQueue::IsListed(const std::string& code) {
    std::lock_guard lock(m_downloadingMutex);
    return std::find(m_downloading.begin(), m_downloading.end(), code) != m_downloading.end();
}

void DownloadQueue::StopDownload() {
    m_runs.ForEachToken([](SessionRunToken& token) { token.stopped = true; });
}

bool DownloadQueue::ShouldLeave(const SessionDownloadJob& job) {
    return m_runs.IsCancelled(*job.token) || job.token->stopped || !IsListed(job.strings.bookCode);
}

// ---- Starting a download (window thread) ----

int DownloadQueue::DownLoadBook(const std::string& exeDir, const std::string& user, const std::string& id,
                                const std::string& code) {
    try {
        if (!IsPlainFileName(code) || !IsPlainFileName(user)) {
            ReportError("BOOL CUser::DownLoadBook", "DownLoadBook: textbook code or user name is no plain name");
            m_notices.PostDownloadFailed();
            return 0;
        }
        m_bFinished = 0;
        m_runs.BeginRun();
        auto job = std::make_shared<SessionDownloadJob>();
        job->strings.folder = "User";
        job->strings.exeDir = exeDir;
        job->strings.user = user;
        job->strings.bookCode = code;
        job->strings.id = id;
        job->needContent = true;
        job->tellFailure = true;
        job->token = m_runs.NewToken();
        job->notify = m_hLoginNotifyWnd;
        if (!IsGuestId(id)) {
            SessionEventOf(SessionEvent::DownloadBookTerminate).Reset();
            m_workers.Start("download " + code, [this, job] { DownloadUserBookThread(*job); });
        } else {
            m_workers.Start("download " + code, [this, job] { DownloadBookThread(*job); });
        }
    } catch (...) {
        ReportCaught("BOOL CUser::DownLoadBook", "DownLoadBook");
    }
    return 0;
}

// ---- The textbook workers ----

void DownloadQueue::DownloadUserBookThread(SessionDownloadJob& job) {
    // The login's run keeps its own; a download of the choice page keeps these.
    HttpConnections connections;
    HttpConnections::Use use(connections);
    AddDownload(job.strings.bookCode);
    ContentResult content = ContentResult::None;
    try {
        job.strings.reply = m_http.Get(BookRequest(job.strings, true)).value;
        m_notices.SendStatus(job.notify, "正在处理用户教材信息...");
        SessionEventOf(SessionEvent::DownloadUserBook).Reset();
        if (!ShouldLeave(job)) {
            const StateResult state = ParseUserBookThread(job);
            job.stateStored = state == StateResult::Stored;
            const bool stateKept = state != StateResult::Failed;
            CUserBook local;  // the file on the disk, for a textbook whose content is not fetched
            const int localRead = job.needContent ? CBook::kCannotOpen : ReadLocalContent(job, local);
            CBook book;
            if (!ShouldLeave(job) && job.needContent) {
                m_notices.SendStatus(job.notify, "正在下载" + job.strings.bookName + "教材...");
                SessionEventOf(SessionEvent::DownloadBook).Reset();
                content = DownloadBookContentThread(job, book);
            }
            // A failed store of the state, a file that could not be written or
            // content that did not come says nothing about the service's state,
            // so none of them may lead to a reset of it.
            const bool comparable = stateKept && (!job.needContent || content == ContentResult::Stored);
            if (comparable && !job.keepLocalState && !ShouldLeave(job)) {
                // Content just written is the file's: no need to read it back.
                // A file that cannot be read counts as fitting.
                const int fits = content == ContentResult::Stored ? StateFitsContent(job.strings.bookCode, book)
                                 : localRead == CBook::kOk        ? StateFitsContent(job.strings.bookCode, local.Book())
                                                                  : 1;
                if (fits == 0) ResetUserBookRound(job);
            }
            job.contentStored = job.needContent ? content == ContentResult::Stored : localRead == CBook::kOk;
            if (state == StateResult::Stored && job.needContent && content != ContentResult::Stored) {
                DropStateWithoutFile(job);
            }
        }
    } catch (...) {
        ReportCaught(kUserBookFunc, "DownloadUserBookThread");
    }
    if (job.needContent) TellNoTextbook(job, content);
    EndDownload(job);
}

void DownloadQueue::DownloadBookThread(SessionDownloadJob& job) {
    HttpConnections connections;
    HttpConnections::Use use(connections);
    AddDownload(job.strings.bookCode);
    ContentResult content = ContentResult::None;
    bool toldUnknown = false;
    try {
        job.strings.reply = m_http.Get(BookRequest(job.strings, false)).value;
        if (job.strings.reply.find(kGuestUnknown) != std::string::npos) {
            platform::ShowMessageBox("教材下载出现异常 User matching query does not exist");
            m_notices.PostDownloadFailed();
            toldUnknown = true;
        } else if (job.needContent && !ShouldLeave(job)) {
            SessionEventOf(SessionEvent::DownloadBook).Reset();
            CBook book;
            content = DownloadBookContentThread(job, book);
            if (content == ContentResult::Stored) {
                SaveDownloadedBook(job.strings.bookCode, job.strings.exeDir, job.strings.folder, job.strings.user,
                                   job.strings.id);
            }
        }
    } catch (...) {
        ReportCaught("UINT CUser::DownloadBookThread(LPVOID)", "DownloadBookThread");
    }
    if (job.needContent && !toldUnknown) TellNoTextbook(job, content);
    EndDownload(job);
}

// The file is read whole, as a snapshot reads it; a damaged one (or one
// whose counts do not add up) is reported by the read and kept aside.
int DownloadQueue::ReadLocalContent(SessionDownloadJob& job, CUserBook& local) {
    const tagUserStrings& s = job.strings;
    if (!IsPlainFileName(s.user) || !IsPlainFileName(s.bookCode) || (s.folder != "User" && s.folder != "temp")) {
        return CBook::kCannotOpen;
    }
    const std::string path = s.exeDir + s.folder + "/" + s.user + "/books/" + BookFileName(s.bookCode);
    const std::optional<damaged::FileIdentity> read = damaged::IdentityOf(path);
    const int result = local.ReadContent(path);
    if (result == CBook::kDamaged) {
        m_kept.SetAsideDamagedBook(path, read);
        job.needContent = true;
    }
    return result;
}

// A stop, a cancel or a failure between the state and the content would
// leave rows that name a textbook this computer does not have; the service
// still holds the state, so nothing is lost by dropping them.
void DownloadQueue::DropStateWithoutFile(const SessionDownloadJob& job) {
    const tagUserStrings& s = job.strings;
    if (!IsPlainFileName(s.user) || (s.folder != "User" && s.folder != "temp")) return;
    std::error_code error;
    if (fs::exists(s.exeDir + s.folder + "/" + s.user + "/books/" + BookFileName(s.bookCode), error)) return;
    m_databases.UserBook().DeleteBook(s.bookCode);
}

// A download that failed must not look like one that succeeded: the
// progress window ends with Cancel on this message, before 101 arrives.
void DownloadQueue::TellNoTextbook(const SessionDownloadJob& job, ContentResult content) {
    if (!job.tellFailure || content == ContentResult::Stored || ShouldLeave(job)) return;
    m_notices.PostDownloadFailed();
}

void DownloadQueue::EndDownload(const SessionDownloadJob& job) {
    const std::string& code = job.strings.bookCode;
    RemoveDownload(code);
    SessionEventOf(SessionEvent::DownloadBookTerminate).Set();
    if ((m_notices.ProgressWnd() && !m_runs.IsCancelled(*job.token)) || IsListed(code)) {
        m_bFinished = 1;
        m_notices.PostProgress(code, kDownloadDone);
    }
}

// ---- The content ----

DownloadQueue::ContentResult DownloadQueue::DownloadBookContentThread(const SessionDownloadJob& job, CBook& book) {
    platform::SetEventOnExit done(SessionEventOf(SessionEvent::DownloadBook));
    ContentResult result = ContentResult::None;
    try {
        const BookContent read = ReadBookContent(PrepareBookReply(job.strings.reply), book);
        for (const std::string& why : read.refused) ReportError(kContentFunc, why);
        if (read.found && book.m_header.code != job.strings.bookCode) {
            ReportError(kContentFunc, "content of \"" + book.m_header.code + "\" in the reply for \"" +
                                          job.strings.bookCode + "\": not stored");
        } else if (read.found) {
            FetchSounds(job, book);
            if (m_runs.IsCancelled(*job.token) || !IsListed(job.strings.bookCode)) {
                result = ContentResult::Dropped;
            } else if (job.token->stopped) {
                m_databases.UserBook().DeleteBook(job.strings.bookCode);
                result = ContentResult::Dropped;
            } else {
                result = StoreContent(job, book);
            }
        }
    } catch (...) {
        ReportCaught(kContentFunc, "DownloadBookContentThread");
        if (result == ContentResult::None) result = ContentResult::WriteFailed;
    }
    return result;
}

// Word by word in code order, the stop checked before each; the next few
// pronunciations are on their way meanwhile, so the file server's answers
// overlap, and each word is still taken and told in its turn.
void DownloadQueue::FetchSounds(const SessionDownloadJob& job, CBook& book) {
    const std::string fileServer = Settings::FileServerUrl();
    const bool guest = job.strings.id == "-1";
    std::vector<tagWord*> words;
    std::vector<std::string> urls;
    for (auto& [code, word] : book.m_words) {
        words.push_back(word.get());
        urls.push_back(word->soundurl.empty() ? std::string() : SoundFetchUrl(fileServer, word->soundurl));
    }
    const int total = static_cast<int>(words.size());
    if (ShouldLeave(job)) return;
    HttpGetAllToMemory(urls, kSoundsInFlight, [&](std::size_t i, int size, std::vector<std::uint8_t>& buffer) {
        tagWord& word = *words[i];
        if (size > 0 && LooksLikeMp3(buffer, size)) {
            word.soundlen = size;
            word.sound.assign(buffer.begin(), buffer.begin() + size);
        } else if (size > 0) {
            ReportError(kContentFunc, "pronunciation of \"" + word.code + "\" is no MP3: stored without sound");
        }
        const int percent = ProgressPercent(static_cast<int>(i) + 1, total);
        if (percent == 100 && guest) return false;
        m_notices.PostProgress(word.code, percent);
        return !ShouldLeave(job);
    });
}

DownloadQueue::ContentResult DownloadQueue::StoreContent(const SessionDownloadJob& job, CBook& book) {
    const tagUserStrings& s = job.strings;
    if (!IsPlainFileName(s.user) || (s.folder != "User" && s.folder != "temp")) {
        ReportError(kContentFunc, "no user folder for the textbook");
        return ContentResult::WriteFailed;
    }
    // A file that would not read back as this textbook is not written at all.
    if (const std::string fault = BookReadBackFault(book); !fault.empty()) {
        ReportError(kContentFunc, "textbook file \"" + s.bookCode + "\" not written: " + fault);
        return ContentResult::WriteFailed;
    }
    const std::string folder = s.exeDir + s.folder + "/" + s.user + "/books";
    fs::create_directories(folder);
    if (book.write(folder + "/" + BookFileName(s.bookCode)) != CBook::kOk) {
        // The catalogue names only textbooks whose file is whole.
        ReportError(kContentFunc, "textbook file \"" + s.bookCode + "\" not written: " + book.LastError());
        return ContentResult::WriteFailed;
    }
    std::string catalogueError;
    m_databases.WithBook([&](CBook& session) { session.SaveToBookDb(book, &catalogueError); });
    // Shown once the lock is free: the box waits for the window thread, which
    // may itself be waiting for the session's lock.
    if (!catalogueError.empty()) platform::ShowMessageBox(catalogueError, platform::kDefaultCaption, platform::MB_OK);
    return ContentResult::Stored;
}

// ---- A guest's fresh state ----

void DownloadQueue::SaveDownloadedBook(const std::string& code, const std::string& exeDir, const std::string& folder,
                                       const std::string& user, const std::string& /*id*/) {
    try {
        if (!IsPlainFileName(user) || (folder != "User" && folder != "temp")) return;
        CBook book;
        if (book.read(exeDir + folder + "/" + user + "/books/" + BookFileName(code)) != CBook::kOk) return;
        if (book.m_words.empty()) return;
        m_databases.UserBook().InTransaction([&] {
            tagUserBookInfo info;
            info.code = book.m_header.code;
            info.iscurrent = 1;
            m_databases.UserBook().SaveUserBook_BookInfo(info);
            for (const auto& [unitCode, unit] : book.m_units) {
                CUserUnit state;
                state.code = unitCode;
                state.bookcode = code;
                state.nScore = -1;
                m_databases.UserBook().SaveUserBook_UnitInfo(code, state);
            }
            for (const auto& [wordCode, word] : book.m_words) {
                if (const tagBookUnit* unit = UnitOfWord(book, wordCode)) {
                    m_databases.UserBook().SaveUserBook_WordInfo(unit->code, wordCode, 0);
                }
            }
        });
    } catch (...) {
        ReportCaught("void CUser::SaveDownloadedBook", "SaveDownloadedBook");
    }
}
