/*
 * Checks how a caught exception is turned into one report line and handed to a replaceable
 * reporter. The fixture installs a reporter that records each call as "func | text", the tests
 * throw inside a try block and report from its catch block, and the recorded lines are compared as
 * a whole. The reporter is shared by the process, so the fixture puts the earlier one back
 * afterwards.
 */
#include "data/common/ErrorReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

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

// A run that throws is reported and goes no further; one that does not is not reported.
TEST_F(ErrorReportTest, ARunReportedStopsWhatItsBodyThrows) {
    const struct {
        std::function<void()> body;
        std::vector<std::string> reports;
    } cases[] = {
        {[] {}, {}},
        {[] { throw std::runtime_error("no page"); }, {"f | OnInitFace: no page"}},
        {[] { throw 42; }, {"f | OnInitFace"}},
    };
    for (const auto& c : cases) {
        // Reports pile up in the fixture, so each case must start from an empty list.
        reports_.clear();
        EXPECT_NO_THROW(RunReported("f", "OnInitFace", c.body));
        EXPECT_EQ(reports_, c.reports);
    }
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
        // The third argument is the text to hide; both places where the message quotes it become
        // "***".
        ReportCaught("int CUser::FindAccount", "FindAccount", "hunter2");
    }
    EXPECT_EQ(reports_, std::vector<std::string>{"int CUser::FindAccount | FindAccount: check of *** failed, *** refused"});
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
