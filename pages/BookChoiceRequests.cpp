/*
 * Builds the XML bodies and the list address that the textbook choice sends to the service. The
 * functions keep no state and send nothing; text values go through EscapeXml before they enter an
 * attribute.
 */
#include "pages/BookChoiceRequests.h"

#include "data/common/Settings.h"
#include "data/common/TimeText.h"
#include "data/net/HttpRequest.h"
#include "data/net/ServiceErrorReporter.h"

namespace pages {

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

}  // namespace

std::string RegisterBookBody(const std::string& userId, const tagUserBookInfo& book) {
    // The value -1 marks a textbook never studied. It is caught first because FormatTime would
    // otherwise be handed it as a time, one second before the epoch.
    const std::string lastStudy = book.last_study_date == -1 ? std::string() : FormatTime(book.last_study_date);
    return std::string(kDeclaration) + "<xml><user id=\"" + EscapeXml(userId) + "\"></user><book code=\"" +
           EscapeXml(book.code) + "\" state=\"" + std::to_string(book.nState) + "\" last_study_date=\"" +
           EscapeXml(lastStudy) + "\" iscurrent=\"1\"></book></xml>";
}

std::string DeleteBooksBody(const std::string& userId, const std::vector<std::string>& codes) {
    std::string body = std::string(kDeclaration) + "<user id=\"" + EscapeXml(userId) + "\">";
    // An empty list yields a user element without any book in it; a code given twice is written
    // twice.
    for (const std::string& code : codes) body += "<book code=\"" + EscapeXml(code) + "\"></book>";
    return body + "</user>";
}

std::string BookChoicePageUrl(const std::string& userId) {
    return BuildUrl(Settings::ServiceUrl(), "/rebook/", {{"id", userId}});
}

}  // namespace pages
