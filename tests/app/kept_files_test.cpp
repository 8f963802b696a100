// Damaged local data kept aside, as the pupil is told of it: the texts for
// each kind of file, and the main window's one message after a sign-in
// that kept files aside, against the local service.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/KeptFilesMessage.h"
#include "app/LexmoraDlg.h"
#include "data/app/PathConfig.h"
#include "tests/app/main_window_fixture.h"
#include "tests/data/session_service_fixture.h"
#include "ui/SkinFolder.h"

namespace {

namespace fs = std::filesystem;
using damaged::DataKind;

// ---- The texts ----

enum class Way { Restored, Later, Guest };

struct TextCase {
    DataKind kind;
    const char* file;
    Way way;
    const char* says;  // what the program does about it
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) {
    return out << c.file << " " << static_cast<int>(c.way);
}

class KeptFileText : public ::testing::TestWithParam<TextCase> {};

TEST_P(KeptFileText, NamesTheFileItsKeptNameAndWhatHappensNext) {
    const TextCase& c = GetParam();
    damaged::KeptFile file{c.kind, std::string("/data/User/pupil/") + c.file,
                           std::string("/data/User/pupil/") + c.file + ".damaged-2027-01-03-101530",
                           c.way == Way::Restored};
    const std::string text = app::KeptFilesMessage({file}, c.way == Way::Guest);
    EXPECT_NE(text.find(std::string("“") + c.file + "”已损坏"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("已改名为“") + c.file + ".damaged-2027-01-03-101530”"), std::string::npos) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("/data"), std::string::npos) << "names, not paths: " << text;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KeptFileText,
    ::testing::Values(TextCase{DataKind::StudyState, "userbook.db", Way::Restored, "已从服务器取回你的教材和学习进度"},
                      TextCase{DataKind::StudyState, "userbook.db", Way::Later, "下次联网登录时，程序会从服务器取回"},
                      TextCase{DataKind::StudyState, "userbook.db", Way::Guest, "游客的学习进度不保存在服务器上"},
                      TextCase{DataKind::Catalogue, "book.db", Way::Restored, "已从服务器重新下载你的教材"},
                      TextCase{DataKind::Catalogue, "book.db", Way::Later, "已下载的教材照常可以学习；下次联网登录时"},
                      TextCase{DataKind::WordBook, "UnfamiliarWordsInfo.db", Way::Restored, "已从服务器取回你的生词本"},
                      TextCase{DataKind::WordBook, "UnfamiliarWordsInfo.db", Way::Later,
                               "下次联网登录时，程序会从服务器取回你的生词本"},
                      TextCase{DataKind::WordBook, "UnfamiliarWordsInfo.db", Way::Guest,
                               "游客的生词本不保存在服务器上"},
                      TextCase{DataKind::StudyLog, "log.db", Way::Later, "以后的学习记录会照常保存"},
                      TextCase{DataKind::Textbook, "pep3a.bok", Way::Restored, "已从服务器重新下载这本教材"},
                      TextCase{DataKind::Textbook, "pep3a.bok", Way::Later, "下次联网登录时，程序会重新下载这本教材"},
                      TextCase{DataKind::Textbook, "pep3a.bok", Way::Guest, "请重新下载这本教材"},
                      TextCase{DataKind::Accounts, "AccountInfo.db", Way::Later, "请输入用户名和密码联网登录"},
                      // Nothing brings saved accounts back by itself.
                      TextCase{DataKind::Accounts, "AccountInfo.db", Way::Restored, "请输入用户名和密码联网登录"}));

TEST(KeptFilesMessage, OneParagraphPerFile) {
    const std::vector<damaged::KeptFile> files = {
        {DataKind::StudyState, "u/userbook.db", "u/userbook.db.damaged-1", false},
        {DataKind::WordBook, "u/UnfamiliarWordsInfo.db", "u/UnfamiliarWordsInfo.db.damaged-1", true},
    };
    const std::string text = app::KeptFilesMessage(files, false);
    const std::size_t gap = text.find("\n\n");
    ASSERT_NE(gap, std::string::npos) << text;
    EXPECT_NE(text.substr(0, gap).find("userbook.db"), std::string::npos);
    EXPECT_NE(text.substr(gap).find("已从服务器取回你的生词本"), std::string::npos);
    EXPECT_TRUE(app::KeptFilesMessage({}, false).empty());
}

// ---- The main window ----

class MainWindowKeptFiles : public lexmora_test::SessionServiceTest {
protected:
    PrivateInfo Pupil(bool offline) const {
        PrivateInfo info;
        info.user = kUser;
        info.nickname = "小明";
        info.password = kPassword;
        info.id = "1001";
        info.offline = offline ? 1 : 0;
        return info;
    }

    void SetUp() override {
        SessionServiceTest::SetUp();
        ASSERT_TRUE(SignIn());
        ASSERT_TRUE(WaitForLoginEnd());
        FinishSignIn(Pupil(false));
        // The program ends, and its state file is damaged before the next start.
        CUser::DestroyInstance();
        testsupport::WriteFile(UserDir() / "userbook.db", std::string(8192, 'x'));
        session_ = CUser::GetInstance();
        session_->SetNotifyWindow(window_.Handle(), lexmora_test::kTestLoginMessages);
        session_->SetProgressWnd(window_.Handle(), lexmora_test::kTestDownloadMessages);
    }

    void TearDown() override {
        main_.reset();
        SessionServiceTest::TearDown();
    }

    // An offline sign-in, as the login page finishes one, and the window.
    CLexmoraDlg& OpenOffline() {
        FinishSignIn(Pupil(true));
        main_ = std::make_unique<CLexmoraDlg>(MainWindowSession{Pupil(true), "guest-7", session_});
        EXPECT_TRUE(main_->Create());
        main_->ShowWindow(true);
        loop_->RunPending();
        return *main_;
    }

    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : boxes_->Requests()) texts.push_back(box.text);
        return texts;
    }

    ui::ScopedSkinFolder skin_{CPathConfig::GetInstance().GetSkinDir()};
    lexmora_test::TestPages pages_;
    pages::ScopedMainWindowPages makers_{pages_.Makers()};
    std::unique_ptr<CLexmoraDlg> main_;
};

TEST_F(MainWindowKeptFiles, TheWindowSaysOnceWhatWasKeptAndWhatHappensNext) {
    OpenOffline();

    ASSERT_EQ(boxes_->Requests().size(), 1u);
    const auto box = boxes_->Requests()[0];
    EXPECT_EQ(box.caption, app::kKeptFilesCaption);
    EXPECT_NE(box.text.find("学习进度文件“userbook.db”已损坏"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("下次联网登录时，程序会从服务器取回你的教材和学习进度"), std::string::npos) << box.text;
    // Its textbooks are still in the catalogue, but without their state none can show.
    EXPECT_EQ(pages_.book->books, std::vector<std::string>{""});

    // The pages reading the data again tell nothing new.
    session_->GetCurrentBook();
    platform::SendMessage(main_->Handle(), CLexmoraDlg::kKeptFilesFound);
    loop_->RunPending();
    EXPECT_EQ(boxes_->Requests().size(), 1u);
    boxes_->Clear();
}

// A textbook file found damaged while the window is up is told when it is found.
TEST_F(MainWindowKeptFiles, AFileKeptLaterIsToldThen) {
    // The state back, as an online sign-in brings it.
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    ASSERT_EQ(session_->TakeKeptFiles().size(), 1u);
    OpenOffline();
    EXPECT_TRUE(boxes_->Requests().empty());
    EXPECT_EQ(pages_.book->books, std::vector<std::string>{"pep3a"});

    testsupport::WriteFile(UserDir() / "books" / "pep3a.bok", "cut");
    session_->GetCurrentBook();  // as the textbook page reads it
    loop_->RunPending();

    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("教材文件“pep3a.bok”已损坏"), std::string::npos) << BoxTexts()[0];
    EXPECT_NE(BoxTexts()[0].find("下次联网登录时，程序会重新下载这本教材"), std::string::npos) << BoxTexts()[0];
    boxes_->Clear();
}

}  // namespace
