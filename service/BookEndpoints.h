#pragma once
// The service's side of textbooks, on a data set (SampleData.h):
//   GET /getbook/?userid=..&bookcode=..
//        <xml><book_content ...>units and words</book_content></xml>
//        for any known user, the guest ("-1") included
//   GET /getbook/?userid=..&bookcode=..&has_code=1[&reset_type=2]
//        <xml><book code state iscurrent last_study_date start_date end_date>
//               <unit code nhasstudycount nstate nscore test_date
//                     last_study_date start_date end_date>
//                 <word nstate="n">code</word>...</unit>...</book>
//             <book_content ...>...</book_content></xml>
//        a registered user's state of the textbook, made fresh first with
//        reset_type=2, followed by the content
//   POST /update_userbook/   a textbook-state cache file or a textbook
//        registration: <xml><user id=".."></user><book code ..>...</book>...</xml>
//        merged into the user's state (SampleData::MergeUpload), kept in the
//        service's UploadStore, answered "<result>ok</result>"; the probe
//        GET before it gets an empty 200
// Unknown users get <xml><error>User matching query does not exist.</error></xml>,
// unknown textbooks <xml><error>Book matching query does not exist.</error></xml>,
// both with status 200; a body that is no textbook state gets status 400.

#include <memory>

#include "service/SampleData.h"
#include "service/ServiceTypes.h"

namespace service {

class LocalService;

inline constexpr const char* kGetBookPath = "/getbook/";
inline constexpr const char* kUpdateUserBookUploadPath = "/update_userbook/";
inline constexpr const char* kBookUnknown = "Book matching query does not exist.";

// Replaces the plain storing handler of "/update_userbook/".
void RegisterBookEndpoints(LocalService& service, std::shared_ptr<SampleData> data);

ServiceHandler GetBookHandler(std::shared_ptr<SampleData> data);
ServiceHandler UpdateUserBookHandler(LocalService& service, std::shared_ptr<SampleData> data);

}  // namespace service
