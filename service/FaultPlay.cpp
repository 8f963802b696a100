/*
 * Waits out the fault's delay, then acts out its kind, and tells the caller by the result whether
 * the request still needs an answer. Hanging up ends the connection found by its two ports, while
 * a cut-off reply goes through a content provider.
 */
#include "service/FaultPlay.h"

#include <httplib.h>

#include <memory>
#include <string>

#include "service/HangUp.h"

namespace service {

namespace {

// Promises twice the bytes it sends, then closes: a reply cut off mid-body.
void SendTruncated(httplib::Response& response, const Fault& fault) {
    // The provider runs after this function has returned, so it shares ownership of the bytes.
    // With an empty body 64 bytes go out against 128 announced.
    auto part = std::make_shared<std::string>(fault.body.empty() ? std::string(64, 'x') : fault.body);
    response.status = fault.status;
    response.set_content_provider(part->size() * 2, "application/octet-stream",
                                  [part](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset == 0) sink.write(part->data(), part->size());
                                      // False makes the library give up the reply.
                                      return false;
                                  });
}

}  // namespace

bool PlayFault(const Fault& fault, const httplib::Request& request, httplib::Response& response, const char* answerType,
               const FaultWait& wait) {
    if (!wait(fault.delay)) {
        HangUp(request.local_port, request.remote_port);
        return true;
    }
    switch (fault.kind) {
    case Fault::Kind::Delay: return false;
    case Fault::Kind::Answer:
        response.status = fault.status;
        response.set_content(fault.body, answerType);
        return true;
    case Fault::Kind::Drop: HangUp(request.local_port, request.remote_port); return true;
    case Fault::Kind::Truncate: SendTruncated(response, fault); return true;
    }
    return false;
}

}  // namespace service
