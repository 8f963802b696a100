#pragma once
// The service's side of signing in and out, on a data set (SampleData.h):
//   GET /login/?user=..&pwd=..[&has_word=1]
//        <xml><user id nickname type></user><downcount>n</downcount>
//             <books><book code ver>name</book>...</books>
//             <words><word code spell ... nSign></word>...</words></xml>
//        words only with has_word=1; the guest account has neither books nor
//        words. A wrong name or password: <xml><error>..</error></xml>.
//   GET /logout/?user=..&pwd=..            <result>ok</result>, or an <error>
//   GET /kestrana/guest_enter/?id=..&type=1 (entry) or 2 (exit)
//                                          <result>ok</result>, or an <error>
// Refusals come with status 200, as the client reads them from the body.

#include <memory>
#include <string>

#include "service/SampleData.h"
#include "service/ServiceTypes.h"

class TiXmlDocument;

namespace service {

class LocalService;

inline constexpr const char* kLoginPath = "/login/";
inline constexpr const char* kLogoutPath = "/logout/";
inline constexpr const char* kGuestEnterPath = "/kestrana/guest_enter/";

// The service's refusals.
inline constexpr const char* kUserUnknown = "User matching query does not exist.";
inline constexpr const char* kLoginRefused = "Wrong user name or password.";

void RegisterAccountEndpoints(LocalService& service, std::shared_ptr<SampleData> data);

ServiceHandler LoginHandler(std::shared_ptr<SampleData> data);
ServiceHandler LogoutHandler(std::shared_ptr<SampleData> data);
ServiceHandler GuestEnterHandler(std::shared_ptr<SampleData> data);

// Replies of the account and textbook endpoints: a document printed as one
// UTF-8 text with every value escaped, and a refusal
// "<xml><error>why</error></xml>".
ServiceReply XmlReply(const TiXmlDocument& document, int status = 200);
ServiceReply Refusal(const std::string& why, int status = 200);
ServiceReply ResultOk();

}  // namespace service
