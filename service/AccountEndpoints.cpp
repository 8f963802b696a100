#include "service/AccountEndpoints.h"

#include <tinyxml.h>

#include <utility>

#include "service/LocalService.h"
#include "service/XmlText.h"

namespace service {

namespace {

constexpr const char* kXml = "text/xml; charset=utf-8";

// A document with the declaration and an empty root <xml>.
TiXmlElement& StartDocument(TiXmlDocument& document) {
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    // InsertEndChild stores a copy and returns a pointer to it, so the reference is to the root
    // inside the document, not to the temporary.
    return *document.InsertEndChild(TiXmlElement("xml"))->ToElement();
}

// The text child is added even when text is empty. An element with a child prints as
// "<books></books>", one without as "<books />".
TiXmlElement& AddElement(TiXmlElement& parent, const char* name, const std::string& text) {
    TiXmlElement element(name);
    element.InsertEndChild(TiXmlText(text));
    // Returns the copy that parent now owns; the local element dies here, so attributes set on it
    // later would be lost.
    return *parent.InsertEndChild(element)->ToElement();
}

void AddUser(TiXmlElement& root, const Account& account) {
    TiXmlElement& user = AddElement(root, "user", "");
    user.SetAttribute("id", account.id);
    user.SetAttribute("nickname", account.nickname);
    user.SetAttribute("type", account.type);
}

void AddBooks(TiXmlElement& root, const Account& account, const SampleData& data) {
    TiXmlElement& books = AddElement(root, "books", "");
    for (const BookState& state : account.books) {
        const Textbook* textbook = data.FindTextbook(state.code);
        // A state whose textbook is not in the data set is left out, since name and version come
        // from the textbook.
        if (!textbook) continue;
        TiXmlElement& book = AddElement(books, "book", textbook->name);
        book.SetAttribute("code", textbook->code);
        book.SetAttribute("ver", textbook->ver);
    }
}

void AddWords(TiXmlElement& root, const Account& account) {
    TiXmlElement& words = AddElement(root, "words", "");
    for (const Attributes& attributes : account.words) {
        TiXmlElement& word = AddElement(words, "word", "");
        for (const auto& [name, value] : attributes) word.SetAttribute(name, value);
    }
}

std::string LoginReply(const Account& account, const SampleData& data, bool withWords) {
    TiXmlDocument document;
    TiXmlElement& root = StartDocument(document);
    AddUser(root, account);
    AddElement(root, "downcount", data.DownCount());
    // For the guest the reply ends after user and downcount, even with has_word=1.
    if (!account.isGuest) {
        AddBooks(root, account, data);
        if (withWords) AddWords(root, account);
    }
    return XmlReply(document).body;
}

// The query's number, or 0 when it is none.
int NumberParam(const ServiceRequest& request, const std::string& name) {
    const std::string text = request.Param(name);
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        // stoi stops at the first character that is no digit, so used must cover the whole text:
        // "2" gives 2, but "2x" has used 1 of 2 and gives 0.
        return used == text.size() ? value : 0;
    } catch (const std::exception&) {
        // Empty text and numbers too large for an int make stoi throw, and both count as 0.
        return 0;
    }
}

}  // namespace

ServiceReply XmlReply(const TiXmlDocument& document, int status) {
    TiXmlPrinter printer;
    // Stream printing leaves out indentation and line breaks, so no white space is added between
    // elements.
    printer.SetStreamPrinting();
    document.Accept(&printer);
    return {status, printer.Str(), kXml};
}

ServiceReply Refusal(const std::string& why, int status) {
    TiXmlDocument document;
    // The reason often quotes the request (a query value, an uploaded value).
    AddElement(StartDocument(document), "error", XmlSafeText(why));
    return XmlReply(document, status);
}

ServiceReply ResultOk() {
    return {200, kResultOk, kXml};
}

ServiceHandler LoginHandler(std::shared_ptr<SampleData> data) {
    return [data = std::move(data)](const ServiceRequest& request) {
        const std::optional<Account> account = data->SignIn(request.Param("user"), request.Param("pwd"));
        if (!account) return Refusal(kLoginRefused);
        return ServiceReply{200, LoginReply(*account, *data, request.Param("has_word") == "1"), kXml};
    };
}

ServiceHandler LogoutHandler(std::shared_ptr<SampleData> data) {
    return [data = std::move(data)](const ServiceRequest& request) {
        if (!data->SignOut(request.Param("user"), request.Param("pwd"))) return Refusal(kLoginRefused);
        return ResultOk();
    };
}

ServiceHandler GuestEnterHandler(std::shared_ptr<SampleData> data) {
    return [data = std::move(data)](const ServiceRequest& request) {
        if (!data->GuestReport(request.Param("id"), NumberParam(request, "type"))) {
            return Refusal("A guest report needs a guest id and the type 1 or 2.");
        }
        return ResultOk();
    };
}

void RegisterAccountEndpoints(LocalService& service, std::shared_ptr<SampleData> data) {
    service.Route(kLoginPath, LoginHandler(data));
    service.Route(kLogoutPath, LogoutHandler(data));
    // The last route may take the pointer over; moving it any earlier would hand the later
    // handlers an empty one.
    service.Route(kGuestEnterPath, GuestEnterHandler(std::move(data)));
}

}  // namespace service
