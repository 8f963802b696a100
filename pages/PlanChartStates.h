#pragma once
// What colour the plan view gives a plan day and a word of a unit: the
// chart values of CPanel (0 blue: not yet, 2 red: due or not known, 3
// green: done or known).

#include "data/common/PlanDays.h"

namespace pages {

inline constexpr int kChartNotYet = 0;
inline constexpr int kChartDue = 2;
inline constexpr int kChartDone = 3;

// A plan day with `planned` words of which `done` are done. With none done
// the day is still to come after today, else due; all done is done; some
// done is due.
int PlanDayState(int done, int planned, plandays::DayNumber day, plandays::DayNumber today);

// A word of a unit: not yet studied (nState 0) whatever the word book
// says; otherwise not known while it is in the unfamiliar-word book.
int UnitWordState(int nState, bool inUnfamiliarWordBook);

}  // namespace pages
