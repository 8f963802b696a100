// CTestDlg: the result page of a test.

#include "pages/TestDlg.h"

void CTestDlg::FillResultPage() {
    for (const WrongAnswer& wrong : tally_.WrongAnswers()) {
        CallScript("show_result", wrong.spell, wrong.spell, wrong.meaning, wrong.typed);
    }
    const int elapsed = ElapsedSeconds();
    CallScript("setWordsNum", tally_.AskedCount());
    CallScript("setWrongNum", tally_.WrongCount());
    CallScript("setTimeMin", elapsed / 60);
    CallScript("setTimeSec", elapsed % 60);
    CallScript("setTestMark", mark_);
    CallScript("isPass", mark_);
    // The second study is a unit's: the list tests have none to offer.
    if (!IsUnitTest() || tally_.WrongCount() == 0) CallScript("hideSecondBtn");
    if (mark_ == 100) CallScript("showFullMarks");
}
