#pragma once
// What closing the main window does for the user who is signed in: which of
// the three cache files are written and which uploaded, and how the session
// ends at the service. A registered user has an id other than "-1" and a
// name other than "guest"; everyone else is treated as the guest. Online
// means the login reached the service; after an offline login the caches
// are written and kept for the next start, and the service hears nothing.

#include "data/common/PrivateInfo.h"

namespace app {

struct ClosingPlan {
    bool registered = false;
    bool online = false;
    bool writeUnfamiliarWords = false;
    bool uploadUnfamiliarWords = false;
    bool writeUserBook = false;
    bool uploadUserBook = false;
    bool writeStudyLog = true;  // everybody's
    bool uploadStudyLog = false;
    bool logout = false;     // a registered user's, when online
    bool guestExit = false;  // everyone else's

    bool operator==(const ClosingPlan&) const = default;
};

bool IsRegisteredUser(const PrivateInfo& info);

ClosingPlan PlanClosing(const PrivateInfo& info);

}  // namespace app
