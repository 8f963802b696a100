/*
 * Builds the handlers for word memos, memo votes, word deletions and the study-log page, and the
 * two stores behind them. RegisterReviewEndpoints creates the stores, shares them with the
 * handlers and returns them, so a caller can add memos or read recorded deletions while the routes
 * are in use. The log page has no store of its own: each request parses the service's uploaded
 * bodies again, keeps the rows of one user and prints them as HTML. Both stores guard their data
 * with a mutex and hand out copies.
 */
#include "service/ReviewEndpoints.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "data/net/ReplyXml.h"
#include "service/LocalService.h"
#include "service/SampleData.h"

namespace service {

namespace {

constexpr const char* kXml = "text/xml; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";

ServiceReply Xml(int status, std::string body) {
    return {status, std::move(body), kXml};
}

// Stream printing leaves out indentation and line breaks, so a reply carries no white space
// between its elements.
std::string Printed(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    document.Accept(&printer);
    return printer.Str();
}

// Attribute returns null for a missing attribute, from which a std::string must not be built;
// missing and empty therefore look the same to callers.
std::string AttributeText(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

// A missing or non-numeric value counts as 0, and "12x" as 12, since atoi stops at the first
// character that is no digit.
int AttributeNumber(const TiXmlElement& element, const char* name) {
    return std::atoi(AttributeText(element, name).c_str());
}

// ---- Memos ----

ServiceHandler MemoListHandler(std::shared_ptr<WordMemoStore> memos) {
    // A word without memos still gets status 200, with an empty list, because Of returns an empty
    // vector for an unknown code.
    return [memos](const ServiceRequest& request) { return Xml(200, MemoListReply(memos->Of(request.Param("word")))); };
}

ServiceHandler MemoVoteHandler(std::shared_ptr<WordMemoStore> memos) {
    return [memos](const ServiceRequest& request) {
        const std::string id = request.Param("id");
        const bool good = request.Param("good") == "1";
        const bool bad = request.Param("bad") == "1";
        // Exactly one flag has to be "1". Both set or neither set makes good equal to bad, and the
        // request is refused before Vote can count anything. Past that test, good alone tells
        // which counter to raise.
        if (good == bad || !memos->Vote(id, good)) {
            return Xml(400, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><error>no such vote</error>");
        }
        return Xml(200, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kResultOk);
    };
}

ServiceHandler DeletionHandler(std::shared_ptr<WordDeletions> deletions) {
    return [deletions](const ServiceRequest& request) {
        // The request is recorded whatever reply is set, so a test that makes the endpoint answer
        // with an error can still see what was asked.
        deletions->Record({request.Param("user"), request.Param("code")});
        return Xml(200, deletions->Reply());
    };
}

// ---- The study-log page ----

struct StudyRow {
    // Times, durations and counts stay as the uploaded text and are escaped when printed; only
    // type becomes a number, because StudyKind switches on it.
    std::string start;
    std::string seconds;
    int type = 0;
    std::string words;
};

struct TestRow {
    std::string start;
    std::string seconds;
    std::string book;
    std::string unit;
    int score = 0;
};

struct UserLog {
    std::vector<StudyRow> studies;
    std::vector<TestRow> tests;
};

// Appends the rows of one uploaded body to log. A body that does not parse, has another root
// element or names another user adds nothing, so one unusable upload does not cost the page its
// other rows. The first user element decides whose rows they are.
void CollectRows(const std::string& body, const std::string& userId, UserLog& log) {
    TiXmlDocument document;
    if (!ParseReplyXml(body, ReplyKind::Upload, document)) return;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != "xml") return;
    const TiXmlElement* user = root->FirstChildElement("user");
    if (user == nullptr || AttributeText(*user, "id") != userId) return;
    for (const TiXmlElement* e = root->FirstChildElement("studylog"); e; e = e->NextSiblingElement("studylog")) {
        log.studies.push_back({AttributeText(*e, "starttime"), AttributeText(*e, "studytimelen"),
                               AttributeNumber(*e, "type"), AttributeText(*e, "wordcount")});
    }
    for (const TiXmlElement* e = root->FirstChildElement("testlog"); e; e = e->NextSiblingElement("testlog")) {
        log.tests.push_back({AttributeText(*e, "starttime"), AttributeText(*e, "testtimelen"),
                             AttributeText(*e, "bookcode"), AttributeText(*e, "unitcode"),
                             AttributeNumber(*e, "score")});
    }
}

// Each input character is looked at once, so the ampersand of an entity written here is not
// escaped again. Going byte by byte suits UTF-8, where the bytes of a multi-byte character never
// equal one of these five.
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Shows seconds as minutes and seconds: "45" gives 45秒, "125" gives 2分5秒, and "120" gives 2分
// because a rest of zero is left out. Text that is empty, negative or not wholly a number comes
// back unchanged, which is why callers still escape the result.
std::string Duration(const std::string& secondsText) {
    char* end = nullptr;
    const long seconds = std::strtol(secondsText.c_str(), &end, 10);
    if (secondsText.empty() || *end != '\0' || seconds < 0) return secondsText;
    if (seconds < 60) return std::to_string(seconds) + "秒";
    const long rest = seconds % 60;
    return std::to_string(seconds / 60) + "分" + (rest == 0 ? "" : std::to_string(rest) + "秒");
}

const char* StudyKind(int type) {
    switch (type) {
    case 0: return "初学";
    case 1: return "复习";
    case 2: return "今日任务";
    case 3: return "生词学习";
    case 4: return "生词熟记";
    default: return "学习";
    }
}

// An empty name falls back on the code, so a book or unit that the data set does not know is still
// identifiable in the table.
std::string Named(const std::function<std::string()>& name, const std::string& code) {
    const std::string text = name ? name() : std::string();
    return text.empty() ? code : text;
}

constexpr const char* kPageStyle = R"CSS(
:root { --brand:#2F6FDE; --line:#DDE3EA; --text:#1F2933; --secondary:#5B6B7B; --done:#21804A; --review:#A65A17; }
* { box-sizing:border-box; }
html, body { margin:0; padding:0; }
body { font-family:"WenQuanYi Zen Hei","Noto Sans CJK SC",sans-serif; font-size:14px; line-height:1.5;
       color:var(--text); background:#FFFFFF; }
.page { padding:12px; }
.head { display:flex; align-items:baseline; gap:12px; margin-bottom:8px; }
h1 { margin:0; font-size:18px; }
h2 { margin:12px 0 6px; font-size:14px; color:var(--brand); }
.sum { font-size:12px; color:var(--secondary); }
table { width:100%; border-collapse:collapse; }
th, td { padding:5px 8px; border-bottom:1px solid var(--line); text-align:left; }
th { font-size:12px; font-weight:normal; color:var(--secondary); }
td.num { text-align:right; }
.pass { color:var(--done); font-weight:bold; }
.again { color:var(--review); font-weight:bold; }
.empty { margin:56px 24px; color:var(--secondary); text-align:center; }
)CSS";

std::string StudyTable(std::vector<StudyRow> rows) {
    // The rows are compared as text, which is newest first for times written year first with
    // padded digits: "2024-03-10 08:00:00" comes before "2024-03-09 21:00:00". The vector is taken
    // by value, so sorting leaves the caller's log as it was.
    std::sort(rows.begin(), rows.end(), [](const StudyRow& a, const StudyRow& b) { return a.start > b.start; });
    std::string html =
        "<h2>学习</h2><table id=\"studylog\"><tr><th>开始时间</th><th>用时</th><th>学习方式</th>"
        "<th>单词数</th></tr>";
    for (const StudyRow& row : rows) {
        // StudyKind needs no escaping, as it returns one of its own fixed texts; the other three
        // values come from the upload.
        html += "<tr><td>" + Escaped(row.start) + "</td><td>" + Escaped(Duration(row.seconds)) + "</td><td>" +
                StudyKind(row.type) + "</td><td class=\"num\">" + Escaped(row.words) + "</td></tr>";
    }
    return html + "</table>";
}

std::string TestTable(std::vector<TestRow> rows, const StudyLogNames& names) {
    std::sort(rows.begin(), rows.end(), [](const TestRow& a, const TestRow& b) { return a.start > b.start; });
    std::string html =
        "<h2>单元测试</h2><table id=\"testlog\"><tr><th>开始时间</th><th>用时</th><th>教材</th>"
        "<th>单元</th><th>成绩</th></tr>";
    for (const TestRow& row : rows) {
        // The inner test covers a names.book that was never set, since calling an empty
        // std::function would throw. The empty text it gives makes Named show the code.
        const std::string book = Named([&] { return names.book ? names.book(row.book) : ""; }, row.book);
        const std::string unit = Named([&] { return names.unit ? names.unit(row.book, row.unit) : ""; }, row.unit);
        // The mark itself passes: 90 gets the class pass and 89 the class again. A score that was
        // missing or not numeric was read as 0 and so shows as again.
        const bool passed = row.score >= 90;
        html += "<tr><td>" + Escaped(row.start) + "</td><td>" + Escaped(Duration(row.seconds)) + "</td><td>" +
                Escaped(book) + "</td><td>" + Escaped(unit) + "</td><td class=\"num " + (passed ? "pass" : "again") +
                "\">" + std::to_string(row.score) + "分</td></tr>";
    }
    return html + "</table>";
}

// The handler keeps a reference to service, so it must not run after the service is gone; the
// names are moved in and belong to the handler.
ServiceHandler StudyLogPageHandler(LocalService& service, StudyLogNames names) {
    return [&service, names = std::move(names)](const ServiceRequest& request) {
        std::vector<std::string> uploads = service.Uploads().Bodies(kStudyLogUploadPath);
        // Both upload paths go into one list. Their order does not matter to the page, because
        // CollectRows picks by user id and the tables sort by start time.
        for (std::string& body : service.Uploads().Bodies(kGuestStudyLogUploadPath)) uploads.push_back(std::move(body));
        return ServiceReply{200, StudyLogPage(uploads, request.Param("id"), names), kHtml};
    };
}

}  // namespace

// Memo ids need to be unique over all words, not just within one: Vote and Find take the first
// match in the order of the word codes.
void WordMemoStore::Add(const std::string& code, WordMemoRecord memo) {
    std::lock_guard lock(mutex_);
    memos_[code].push_back(std::move(memo));
}

std::vector<WordMemoRecord> WordMemoStore::Of(const std::string& code) const {
    std::lock_guard lock(mutex_);
    const auto found = memos_.find(code);
    return found == memos_.end() ? std::vector<WordMemoRecord>{} : found->second;
}

bool WordMemoStore::Vote(const std::string& memoId, bool good) {
    std::lock_guard lock(mutex_);
    // The map is keyed by word code while a vote brings only a memo id, so the words are searched
    // one after another.
    for (auto& [code, memos] : memos_) {
        for (WordMemoRecord& memo : memos) {
            if (memo.id != memoId) continue;
            // The conditional yields a reference to one of the two counters, so the increment
            // lands in the stored memo.
            ++(good ? memo.good : memo.bad);
            return true;
        }
    }
    return false;
}

std::optional<WordMemoRecord> WordMemoStore::Find(const std::string& memoId) const {
    std::lock_guard lock(mutex_);
    for (const auto& [code, memos] : memos_) {
        for (const WordMemoRecord& memo : memos) {
            if (memo.id == memoId) return memo;
        }
    }
    return std::nullopt;
}

// The file is parsed and its root checked before anything is added, so a file refused with an
// exception leaves the store unchanged. Memos are added to those already there; loading a file
// twice doubles them. The mutex is not taken here because Add locks it for each memo, and a
// std::mutex must not be locked again by the thread that holds it.
void WordMemoStore::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TiXmlDocument document;
    if (const ReplyXmlResult parsed = ParseReplyXml(text, ReplyKind::DataFile, document); !parsed) {
        throw std::runtime_error(file.string() + ": " + parsed.why);
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != "memos") throw std::runtime_error(file.string() + ": no <memos>");
    for (const TiXmlElement* word = root->FirstChildElement("word"); word; word = word->NextSiblingElement("word")) {
        const std::string code = AttributeText(*word, "code");
        for (const TiXmlElement* m = word->FirstChildElement("memo"); m; m = m->NextSiblingElement("memo")) {
            Add(code, {AttributeText(*m, "id"), AttributeText(*m, "userid"), AttributeText(*m, "nick"),
                       AttributeText(*m, "phoneurl"), AttributeText(*m, "method"), AttributeNumber(*m, "good"),
                       AttributeNumber(*m, "bad")});
        }
    }
}

void WordDeletions::SetReply(std::string body) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(body);
}

std::string WordDeletions::Reply() const {
    std::lock_guard lock(mutex_);
    return reply_;
}

void WordDeletions::Record(Request request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

std::vector<WordDeletions::Request> WordDeletions::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string MemoListReply(const std::vector<WordMemoRecord>& memos) {
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
    // InsertEndChild stores a copy and returns it; root has to refer to that copy, or the words
    // added below would not reach the document.
    TiXmlElement& root = *document.InsertEndChild(TiXmlElement("words"))->ToElement();
    for (const WordMemoRecord& memo : memos) {
        TiXmlElement word("word");
        word.SetAttribute("id", memo.id);
        word.SetAttribute("userid", memo.userid);
        word.SetAttribute("nick", memo.nick);
        word.SetAttribute("phoneurl", memo.phoneurl);
        word.SetAttribute("good", std::to_string(memo.good));
        word.SetAttribute("bad", std::to_string(memo.bad));
        word.SetAttribute("method", memo.method);
        // The empty text child makes the printer write a separate closing tag instead of a
        // self-closing element.
        word.InsertEndChild(TiXmlText(""));
        // Copies word, so its attributes must be complete by now.
        root.InsertEndChild(word);
    }
    return Printed(document);
}

std::string StudyLogPage(const std::vector<std::string>& uploads, const std::string& userId,
                         const StudyLogNames& names) {
    UserLog log;
    // Rows from all uploads gather in one log without a check for repeats: a row uploaded twice is
    // counted and shown twice.
    for (const std::string& body : uploads) CollectRows(body, userId, log);
    std::string html =
        "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>学习记录</title>"
        "<style>" +
        std::string(kPageStyle) +
        "</style></head><body><div class=\"page\">"
        "<div class=\"head\"><h1>学习记录</h1>";
    // This branch closes the head element itself, as the summary line below does on the other
    // path.
    if (log.studies.empty() && log.tests.empty()) {
        return html +
               "</div><p class=\"empty\" id=\"empty\">还没有学习记录。学习或测试以后关闭程序，"
               "记录就会出现在这里。</p></div></body></html>";
    }
    html += "<span class=\"sum\" id=\"summary\">共学习 " + std::to_string(log.studies.size()) + " 次，测试 " +
            std::to_string(log.tests.size()) + " 次</span></div>";
    if (!log.studies.empty()) html += StudyTable(log.studies);
    if (!log.tests.empty()) html += TestTable(log.tests, names);
    return html + "</div></body></html>";
}

ReviewEndpoints RegisterReviewEndpoints(LocalService& service, StudyLogNames names) {
    ReviewEndpoints endpoints{std::make_shared<WordMemoStore>(), std::make_shared<WordDeletions>()};
    service.Route(kMemoListPath, MemoListHandler(endpoints.memos));
    service.Route(kMemoVotePath, MemoVoteHandler(endpoints.memos));
    service.Route(kDeleteUnfamiliarWordPath, DeletionHandler(endpoints.deletions));
    service.Route(kStudyLogPagePath, StudyLogPageHandler(service, std::move(names)));
    return endpoints;
}

StudyLogNames SampleDataNames(std::shared_ptr<const SampleData> data) {
    StudyLogNames names;
    // The functions capture the shared pointer by value, which keeps the data set alive as long as
    // the names are in use.
    names.book = [data](const std::string& bookCode) {
        const Textbook* book = data->FindTextbook(bookCode);
        return book ? book->name : std::string();
    };
    names.unit = [data](const std::string& bookCode, const std::string& unitCode) {
        const Textbook* book = data->FindTextbook(bookCode);
        if (!book) return std::string();
        // The unit's name is read from the textbook's kept XML element, by the first unit with a
        // matching code.
        for (const TiXmlElement* unit = book->content.FirstChildElement("unit"); unit;
             unit = unit->NextSiblingElement("unit")) {
            if (AttributeText(*unit, "code") != unitCode) continue;
            const TiXmlElement* name = unit->FirstChildElement("name");
            // Every return spells out std::string, because a lambda without a declared return type
            // needs the same type from each.
            return std::string(name && name->GetText() ? name->GetText() : "");
        }
        return std::string();
    };
    return names;
}

ReviewEndpoints RegisterReviewEndpoints(LocalService& service, std::shared_ptr<const SampleData> data) {
    ReviewEndpoints endpoints = RegisterReviewEndpoints(service, SampleDataNames(data));
    const std::filesystem::path memos = data->Folder() / "memos.xml";
    // A data set without memos.xml is accepted and starts with no memos, but one that is there and
    // cannot be read or parsed throws from Load. The routes are already registered by then.
    if (std::filesystem::exists(memos)) endpoints.memos->Load(memos);
    return endpoints;
}

}  // namespace service
