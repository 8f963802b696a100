#include "app/FeedbackReport.h"

#include "data/net/ServiceErrorReporter.h"

namespace app {

std::string FeedbackReportBody(const std::string& userId, const std::string& type, const std::string& contact,
                               const std::string& description) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><xml><id>" + EscapeXml(userId) + "</id><type>" + EscapeXml(type) +
           "</type><contact>" + EscapeXml(contact) + "</contact><description>" + EscapeXml(description) +
           "</description></xml>";
}

}  // namespace app
