// CTestDlg: the result page of a test.

#include "pages/TestDlg.h"

void CTestDlg::FillResultPage() {
    for (const WrongAnswer& wrong : tally_.WrongAnswers()) {
        PostScript("show_result", wrong.spell, wrong.spell, wrong.meaning, wrong.typed);
    }
    const int elapsed = ElapsedSeconds();
    PostScript("setWordsNum", tally_.AskedCount());
    PostScript("setWrongNum", tally_.WrongCount());
    PostScript("setTimeMin", elapsed / 60);
    PostScript("setTimeSec", elapsed % 60);
    PostScript("setTestMark", mark_);
    PostScript("isPass", mark_);
    // The second study is a unit's: the list tests have none to offer.
    if (!IsUnitTest() || tally_.WrongCount() == 0) PostScript("hideSecondBtn");
    if (mark_ == 100) PostScript("showFullMarks");
    resultShown_ = true;
}
