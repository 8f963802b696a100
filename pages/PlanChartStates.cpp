/*
 * Maps study progress to chart values, keeping no state.
 */
#include "pages/PlanChartStates.h"

namespace pages {

int PlanDayState(int done, int planned, plandays::DayNumber day, plandays::DayNumber today) {
    // Tested first, so 0 done of 0 planned is never kChartDone.
    if (done == 0) return day > today ? kChartNotYet : kChartDue;
    return done >= planned ? kChartDone : kChartDue;
}

int UnitWordState(int nState, bool inUnfamiliarWordBook) {
    if (nState == 0) return kChartNotYet;
    return inUnfamiliarWordBook ? kChartDue : kChartDone;
}

}  // namespace pages
