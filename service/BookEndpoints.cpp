#include "service/BookEndpoints.h"

#include <tinyxml.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/net/ReplyXml.h"
#include "service/AccountEndpoints.h"
#include "service/LocalService.h"
#include "service/UploadTurn.h"

namespace service {

namespace {

// ---- getbook ------------------------------------------------------------------

void SetAttributes(TiXmlElement& element, const Attributes& attributes) {
    for (const auto& [name, value] : attributes) element.SetAttribute(name, value);
}

// Builds from the inside out: InsertEndChild copies what it is given, so a word must have its
// state and text before it goes into the unit. A later change to wordElement would not reach the
// tree.
TiXmlElement UnitElement(const UnitState& unit) {
    TiXmlElement element("unit");
    SetAttributes(element, unit.ToAttributes());
    for (const WordState& word : unit.words) {
        TiXmlElement wordElement("word");
        wordElement.SetAttribute("nstate", word.nstate);
        wordElement.InsertEndChild(TiXmlText(word.code));
        element.InsertEndChild(wordElement);
    }
    return element;
}

TiXmlElement StateElement(const BookState& book) {
    TiXmlElement element("book");
    SetAttributes(element, book.ToAttributes());
    // Each unit is complete with its words before it is copied into the book.
    for (const UnitState& unit : book.units) element.InsertEndChild(UnitElement(unit));
    return element;
}

// Without a state the root holds the content alone; with one, the state comes first. The content
// is inserted as a copy, so the shared textbook is not changed by a reply.
ServiceReply BookReply(const Textbook& textbook, const std::optional<BookState>& state) {
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlNode& root = *document.InsertEndChild(TiXmlElement("xml"));
    if (state) root.InsertEndChild(StateElement(*state));
    root.InsertEndChild(textbook.content);
    return XmlReply(document);
}

// False for an unknown id and for the guest account, which is found but has no textbook state to
// serve.
bool IsRegistered(const SampleData& data, const std::string& userId) {
    const std::optional<Account> account = data.FindAccountById(userId);
    return account && !account->isGuest;
}

ServiceReply StateAndContent(SampleData& data, const ServiceRequest& request, const Textbook& textbook) {
    const std::string userId = request.Param("userid");
    if (!IsRegistered(data, userId)) return Refusal(kUserUnknown);
    const std::string reset = request.Param("reset_type");
    if (!reset.empty() && reset != "2") return Refusal("Unknown reset type " + reset + ".");
    const std::optional<BookState> state = reset.empty() ? data.BookStateOf(userId, textbook.code)
                                                         : data.ResetBookState(userId, textbook.code);
    if (!state) return Refusal(kUserUnknown);
    return BookReply(textbook, state);
}

// ---- update_userbook --------------------------------------------------------------

Attributes AttributesOf(const TiXmlElement& element) {
    Attributes attributes;
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        // The code has its own field in the upload structs, so it is kept out of the general
        // attributes.
        if (std::string(a->Name()) != "code") attributes.emplace_back(a->Name(), a->Value());
    }
    return attributes;
}

// A missing code becomes empty text. ParseUpload rejects a book like that, while a unit's empty
// code is passed on to MergeUpload.
std::string CodeOf(const TiXmlElement& element) {
    const char* code = element.Attribute("code");
    return code ? code : "";
}

BookUpload::Unit UnitUpload(const TiXmlElement& element) {
    BookUpload::Unit unit{CodeOf(element), AttributesOf(element), {}};
    for (const TiXmlElement* w = element.FirstChildElement("word"); w; w = w->NextSiblingElement("word")) {
        const char* code = w->GetText();
        const char* nstate = w->Attribute("nstate");
        // GetText and Attribute return null when there is nothing to read. Such a word is kept
        // with empty fields rather than dropped, so the merge sees every word element of the unit.
        unit.words.push_back({code ? code : "", nstate ? nstate : ""});
    }
    return unit;
}

BookUpload BookUploadOf(const TiXmlElement& element) {
    BookUpload book{CodeOf(element), AttributesOf(element), {}};
    for (const TiXmlElement* u = element.FirstChildElement("unit"); u; u = u->NextSiblingElement("unit")) {
        book.units.push_back(UnitUpload(*u));
    }
    return book;
}

struct ParsedUpload {
    std::string userId;
    std::vector<BookUpload> books;
};

// Nothing when the body is no <xml> with a <user id> and coded <book>s; why
// says so when the XML check refused it.
std::optional<ParsedUpload> ParseUpload(const std::string& body, std::string& why) {
    // Declared before the document, so it is held through parsing and reading and is released
    // after the tree has been destroyed.
    const auto turn = UploadXmlTurn();
    TiXmlDocument document;
    if (const ReplyXmlResult parsed = ParseReplyXml(body, ReplyKind::Upload, document); !parsed) {
        // The other failures below leave why empty, and the handler then answers without a detail.
        why = parsed.why;
        return std::nullopt;
    }
    const TiXmlElement* root = document.RootElement();
    if (!root || root->ValueStr() != "xml") return std::nullopt;
    const TiXmlElement* user = root->FirstChildElement("user");
    const char* userId = user ? user->Attribute("id") : nullptr;
    // Covers a missing user element, a missing id and an empty id alike.
    if (!userId || !*userId) return std::nullopt;
    ParsedUpload upload{userId, {}};
    for (const TiXmlElement* b = root->FirstChildElement("book"); b; b = b->NextSiblingElement("book")) {
        upload.books.push_back(BookUploadOf(*b));
        // One book without a code rejects the whole upload, before any of its books is merged. An
        // upload with no books at all passes.
        if (upload.books.back().code.empty()) return std::nullopt;
    }
    return upload;
}

}  // namespace

ServiceHandler GetBookHandler(std::shared_ptr<SampleData> data) {
    return [data = std::move(data)](const ServiceRequest& request) {
        const bool withState = request.Param("has_code") == "1";
        const std::optional<Account> account = data->FindAccountById(request.Param("userid"));
        // The user is checked before the textbook, so a request with both unknown gets the user's
        // refusal.
        if (!account) return Refusal(kUserUnknown);
        const Textbook* textbook = data->FindTextbook(request.Param("bookcode"));
        if (!textbook) return Refusal(kBookUnknown);
        if (withState) return StateAndContent(*data, request, *textbook);
        return BookReply(*textbook, std::nullopt);
    };
}

ServiceHandler UpdateUserBookHandler(LocalService& service, std::shared_ptr<SampleData> data) {
    // The service is held by reference and must outlive this handler; the data is shared by
    // ownership.
    return [&service, data = std::move(data)](const ServiceRequest& request) {
        if (request.method != "POST") return ServiceReply{200, "", "text/xml; charset=utf-8"};
        std::string why;
        const std::optional<ParsedUpload> upload = ParseUpload(request.body, why);
        if (!upload) return Refusal(why.empty() ? "not a textbook state" : "not a textbook state: " + why, 400);
        // The merge comes before the store, so a refused upload returns below without being kept.
        const UploadOutcome outcome = data->MergeUpload(upload->userId, upload->books);
        if (outcome.kind == UploadOutcome::Kind::UnknownUser) return Refusal(kUserUnknown);
        if (outcome.kind == UploadOutcome::Kind::Malformed) return Refusal("malformed value: " + outcome.why, 400);
        // Keeps the body as it was received, not the parsed form.
        service.Uploads().Add(request.path, request.body);
        return ResultOk();
    };
}

void RegisterBookEndpoints(LocalService& service, std::shared_ptr<SampleData> data) {
    service.Route(kGetBookPath, GetBookHandler(data));
    service.Route(kUpdateUserBookUploadPath, UpdateUserBookHandler(service, std::move(data)));
}

}  // namespace service
