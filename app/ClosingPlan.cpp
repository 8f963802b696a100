#include "app/ClosingPlan.h"

namespace app {

bool IsRegisteredUser(const PrivateInfo& info) {
    return info.id != "-1" && info.user != "guest";
}

ClosingPlan PlanClosing(const PrivateInfo& info) {
    ClosingPlan plan;
    plan.registered = IsRegisteredUser(info);
    plan.online = !info.IsOffline();
    plan.writeUnfamiliarWords = plan.registered;
    plan.uploadUnfamiliarWords = plan.registered && plan.online;
    plan.writeUserBook = plan.registered;
    plan.uploadUserBook = plan.registered && plan.online;
    plan.uploadStudyLog = plan.online;
    plan.logout = plan.registered && plan.online;
    plan.guestExit = !plan.registered;
    return plan;
}

}  // namespace app
