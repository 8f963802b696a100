#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "data/common/ErrorReport.h"

namespace {

class ErrorReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda holds this fixture's address, so it must not stay installed after the test;
        // TearDown relies on the earlier reporter returned here.
        previous_ = SetErrorReporter(
            [this](const std::string& func, const std::string& text) { reports_.push_back(func + " | " + text); });
    }
    void TearDown() override { SetErrorReporter(previous_); }

    std::vector<std::string> reports_;
    ErrorReporter previous_;
};

struct CaughtCase {
    const char* name;
    std::function<void()> fail;
    const char* report;
};

// A system_error joins its own text and the message of its code, which is why the second report
// has two colons after "f | ".
const CaughtCase kCaught[] = {
    {"StandardException", [] { throw std::runtime_error("disk on fire"); }, "f | Save: disk on fire"},
    {"SystemError", [] { throw std::system_error(ENOSPC, std::generic_category(), "cannot write x.bok"); },
     "f | Save: cannot write x.bok: No space left on device"},
    {"NoStandardException", [] { throw 42; }, "f | Save: unknown exception"},
};

// WithParamInterface adds the parameter without a second Test base, so the recording SetUp of
// ErrorReportTest still applies.
class ReportCaughtCase : public ErrorReportTest, public ::testing::WithParamInterface<CaughtCase> {};

TEST_P(ReportCaughtCase, KeepsTheTextAndAddsWhatWasCaught) {
    try {
        GetParam().fail();
    } catch (...) {
        ReportCaught("f", "Save");
    }
    EXPECT_EQ(reports_, std::vector<std::string>{GetParam().report});
}

INSTANTIATE_TEST_SUITE_P(Caught, ReportCaughtCase, ::testing::ValuesIn(kCaught),
                         [](const auto& param) { return std::string(param.param.name); });

// What the guard gives back and reports for each kind of failure of its
// body: the body's value when it ran through, else a value-initialised one
// and a report of the text with the cause.
TEST_F(ErrorReportTest, TheGuardStopsWhatItsBodyThrowsAndReportsItsCause) {
    const struct {
        const char* name;
        std::function<int()> body;
        int result;
        std::vector<std::string> reports;
    } cases[] = {
        {"RunsThrough", [] { return 7; }, 7, {}},
        {"StandardException",
         []() -> int { throw std::runtime_error("disk on fire"); },
         0,
         {"f | 保存出错: disk on fire"}},
        {"SystemError",
         []() -> int { throw std::system_error(ENOSPC, std::generic_category(), "cannot write x.bok"); },
         0,
         {"f | 保存出错: cannot write x.bok: No space left on device"}},
        {"OutOfMemory", []() -> int { throw std::bad_alloc(); }, 0, {"f | 保存出错: std::bad_alloc"}},
        {"NoStandardException", []() -> int { throw 42; }, 0, {"f | 保存出错: unknown exception"}},
    };
    for (const auto& c : cases) {
        reports_.clear();
        int result = -1;
        EXPECT_NO_THROW(result = Guarded("f", "保存出错", c.body)) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(reports_, c.reports) << c.name;
    }
}

// A body without a value is guarded alike, and what it did before it threw stays done.
TEST_F(ErrorReportTest, TheGuardOfABodyWithoutAValueReportsItsCauseToo) {
    int steps = 0;
    Guarded("void CLexmoraDlg::OnClose()", "SaveStudyLogCache", [&] {
        ++steps;
        throw std::runtime_error("no log.db");
    });
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(reports_, std::vector<std::string>{"void CLexmoraDlg::OnClose() | SaveStudyLogCache: no log.db"});
}

// A text given as a function is asked inside the catch block, so it may name the failure in hand.
TEST_F(ErrorReportTest, TheGuardsTextMayNameTheFailureInHand) {
    const auto numbered = [] {
        try {
            throw;
        } catch (const std::system_error& error) {
            return "error=" + std::to_string(error.code().value());
        } catch (...) {
            return std::string("error=-1");
        }
    };
    Guarded("f", numbered, [] { throw std::system_error(ENOENT, std::generic_category(), "open a.db"); });
    EXPECT_EQ(reports_, std::vector<std::string>{"f | error=2: open a.db: No such file or directory"});
}

// With no exception in flight the cause is empty, and an empty cause adds neither a colon nor a
// blank after the text.
TEST_F(ErrorReportTest, OutsideACatchBlockTheTextStandsAlone) {
    EXPECT_EQ(CaughtCause(), "");
    ReportCaught("f", "Save");
    ReportError("g", "Load", "");
    EXPECT_EQ(reports_, (std::vector<std::string>{"f | Save", "g | Load"}));
}

TEST_F(ErrorReportTest, ASecretQuotedByTheFailureIsHidden) {
    try {
        throw std::runtime_error("check of hunter2 failed, hunter2 refused");
    } catch (...) {
        ReportCaught("int CUser::FindAccount", "FindAccount", "hunter2");
    }
    EXPECT_EQ(reports_,
              std::vector<std::string>{"int CUser::FindAccount | FindAccount: check of *** failed, *** refused"});
}

TEST_F(ErrorReportTest, AReporterThatFailsAddsNoFailure) {
    // This replaces the fixture's recorder for the rest of the test. A throw from the reporter
    // must not leave the catch block that is reporting.
    SetErrorReporter([](const std::string&, const std::string&) { throw std::runtime_error("no network"); });
    try {
        throw std::runtime_error("cause");
    } catch (...) {
        EXPECT_NO_THROW(ReportCaught("f", "Save"));
    }
}

}  // namespace
