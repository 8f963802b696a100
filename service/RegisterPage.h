#pragma once
// The service's registration page, shown by the program inside its
// registration frame:
//   GET  /register/   the page (HTML, UTF-8): a form for a new account and
//                     a way back to the login, window.external.returnlogin("")
//   POST /register/   user, password, nickname as form data: <result>ok</result>,
//                     or <xml><error>why</error></xml> (status 200)
// A registered account can sign in at once; it lives in memory only.

#include <map>
#include <memory>
#include <string>

#include "service/SampleData.h"
#include "service/ServiceTypes.h"

namespace service {

class LocalService;

inline constexpr const char* kRegisterPath = "/register/";

// The fields of an application/x-www-form-urlencoded body ("+" is a space).
std::map<std::string, std::string> ParseFormBody(const std::string& body);

void RegisterRegistrationPage(LocalService& service, std::shared_ptr<SampleData> data);

}  // namespace service
