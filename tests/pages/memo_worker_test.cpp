// The memo worker against the local service: a pass asks the site for each
// listed word, stores the memos of words that had none and tells the page
// how many arrived; a stop ends a request that hangs and the wait between
// passes at once.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "pages/MemoWorker.h"
#include "tests/pages/review_fixture.h"

namespace {

using namespace review_test;
using namespace std::chrono_literals;

// Records the worker's pass messages.
class PassLog : public platform::MessageWindow {
public:
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param& l) override {
        if (msg == kPass) arrived.push_back(l.Int());
        return 0;
    }
    static constexpr unsigned kPass = platform::WM_USER + 1101;
    std::vector<std::int64_t> arrived;
};

class MemoWorkerTest : public ReviewTest {
protected:
    std::shared_ptr<WordMemoBook> book_ = std::make_shared<WordMemoBook>();
    PassLog page_;
};

TEST_F(MemoWorkerTest, APassStoresTheSitesMemosOfWordsThatHadNone) {
    endpoints_.memos->Add("w1", {"m1", "7", "小红", "/avatars/1.png", "像哈喽", 12, 1});
    endpoints_.memos->Add("w1", {"m2", "8", "Tom", "", "", 0, 0});
    endpoints_.memos->Add("w&3", {"m3", "9", "Ann", "", "和号", 1, 0});
    book_->SetCodes({"w1", "w2", "w&3"});
    MemoWorker worker(book_, page_.Handle(), PassLog::kPass);
    MemoWorker::Options options;
    options.interval = 20ms;
    worker.Start(options);
    ASSERT_TRUE(loop_->RunUntil([&] { return page_.arrived.size() >= 2; }, 10s));
    worker.Stop();
    EXPECT_EQ(page_.arrived[0], 2);  // w1 and w&3; w2 has none
    EXPECT_EQ(page_.arrived[1], 0);  // stored once, nothing new
    EXPECT_EQ(book_->MemosOf("w1"),
              (std::vector<tagWordMemo>{{"7", "小红", "/avatars/1.png", "1", "12", "m1", "像哈喽"},
                                        {"8", "Tom", "", "0", "0", "m2", ""}}));
    EXPECT_EQ(book_->MemosOf("w&3").size(), 1u);
    EXPECT_FALSE(book_->Has("w2"));
    const auto requests = service_->RequestsTo(pages::kMemoListPath);
    ASSERT_GE(requests.size(), 6u);
    EXPECT_EQ(requests[2].Param("word"), "w&3");
    EXPECT_EQ(requests[2].query, "word=w%263");
}

TEST_F(MemoWorkerTest, AStopEndsARequestThatHangs) {
    book_->SetCodes({"w1", "w2"});
    service_->SetFault(pages::kMemoListPath, service::Fault::Delay(30s));
    MemoWorker worker(book_, page_.Handle(), PassLog::kPass);
    worker.Start();
    ASSERT_TRUE(loop_->RunUntil([&] { return !service_->RequestsTo(pages::kMemoListPath).empty(); }, 10s));
    const auto start = std::chrono::steady_clock::now();
    worker.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(worker.IsRunning());
    loop_->RunPending();
    EXPECT_TRUE(page_.arrived.empty());  // a pass cut short tells nobody
}

TEST_F(MemoWorkerTest, ASiteThatIsDownGivesNoMemosAndTheNextPassAsksAgain) {
    book_->SetCodes({"w1"});
    service_->SetFault(pages::kMemoListPath, service::Fault::Answer(503, "busy"));
    MemoWorker worker(book_, page_.Handle(), PassLog::kPass);
    MemoWorker::Options options;
    options.interval = 20ms;
    worker.Start(options);
    ASSERT_TRUE(loop_->RunUntil([&] { return page_.arrived.size() >= 1; }, 10s));
    service_->ClearFault(pages::kMemoListPath);
    endpoints_.memos->Add("w1", {"m1", "7", "小红", "", "像哈喽", 0, 0});
    ASSERT_TRUE(loop_->RunUntil([&] { return book_->Has("w1"); }, 10s));
    worker.Stop();
    EXPECT_EQ(page_.arrived[0], 0);
}

}  // namespace
