#pragma once
// The service's textbook list, the page the program's textbook choice
// shows: GET /rebook/?id=<user id> gives an HTML page with one card per
// textbook of the data set (name, grade, publisher, units and words); the
// card's button calls window.external.studybook(<code>). The page needs
// nothing beyond itself: its look and script are inside it, and every
// text from the data set goes in escaped. An id the service does not know
// (other than the guest's "-1") gets a page that says so and lists nothing.

#include <memory>
#include <string>

#include "service/SampleData.h"
#include "service/ServiceTypes.h"

namespace service {

class LocalService;

inline constexpr const char* kBookChoicePath = "/rebook/";

void RegisterBookChoicePage(LocalService& service, std::shared_ptr<SampleData> data);

ServiceHandler BookChoicePageHandler(std::shared_ptr<SampleData> data);

// Text made safe for HTML content and attribute values.
std::string EscapeHtml(const std::string& text);

}  // namespace service
