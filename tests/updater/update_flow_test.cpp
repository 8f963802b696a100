// The whole check against the update server: list, downloads, staging and
// installation, as the dialog shows them.

#include <gmock/gmock.h>

#include <fstream>
#include <functional>

#include "data/app/PathConfig.h"
#include "data/common/Settings.h"
#include "data/startup/UpdateCheck.h"
#include "platform/Clock.h"
#include "tests/common/SyncRecorder.h"
#include "tests/updater/updater_fixture.h"

namespace updater_test {
namespace {

using updater::kIdUpdateButton;

// No list is put on the server here, so the empty answer comes from the fixture's starting state.
// The dialog must settle on it without starting a download pass.
TEST_F(UpdaterTest, AnEmptyListSaysTheVersionIsCurrentAndDownloadsNothing) {
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "Quorvel1.2.0.0为最新版本 ，无需更新");
    EXPECT_EQ(Button(), "更新");
    EXPECT_EQ(ListRequests(), 1u);
    EXPECT_EQ(FileRequests(), 0u);
    EXPECT_EQ(dialog_->PassesStarted(), 0);
    const auto requests = server_.RequestsTo(service::kUpdateListPath);
    EXPECT_EQ(requests[0].Param("product"), "kestrana");
    // The request carries the version read from the main program's marker.
    EXPECT_EQ(requests[0].Param("ver"), kVersion);
}

TEST_F(UpdaterTest, ASignedListWithoutEntriesIsCurrentToo) {
    // The body is empty but signed, so the answer itself is not empty as in the test before. Both
    // have to end in the same status.
    PutListBytes(Signed(""));
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "Quorvel1.2.0.0为最新版本 ，无需更新");
}

TEST_F(UpdaterTest, WithoutAVersionMarkerNothingIsAskedAndTheButtonStartsAgain) {
    testsupport::WriteFile(folders_.program / "Lexmora", "a program without a marker");
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    // The version is part of the list request, so without one there is nothing to ask.
    EXPECT_EQ(ListRequests(), 0u);
    EXPECT_EQ(Status(), "无法读取Quorvel主程序的版本，此次自动更新失败！");
    EXPECT_EQ(Button(), "更新") << "nothing runs";

    // The same dialog goes on after the file is mended, so the version must be read again at the
    // click and not kept from the first try.
    testsupport::WriteFile(folders_.program / "Lexmora", MainProgramBytes(kVersion));
    Click();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(ListRequests(), 1u);
}

// One list of every kind of entry: each goes where its rule says.
TEST_F(UpdaterTest, InstallationFollowsTheRulesOfEachPath) {
    const fs::path setupRan = temp_.Path() / "setup-ran";
    Publish("a.dll", "new library");
    // Three skin paths show how narrow the rule is: a file directly in "Skins/" stays staged,
    // while one in a deeper folder or below lower-case "skins/" is installed like any other.
    Publish("Skins/face.png", "skin image");
    Publish("Skins/blue/deep.png", "deeper skin image");
    Publish("skins/lower.png", "lower-case folder");
    Publish("updater", "new updater");
    // The setup program is a script that leaves a marker outside the program folder, so its run
    // can be told from its installation.
    Publish("setup/setup.exe", "#!/bin/sh\necho ran > '" + setupRan.string() + "'\n");
    PublishList({"a.dll", "Skins/face.png", "Skins/blue/deep.png", "skins/lower.png", "updater", "setup/setup.exe"});
    testsupport::WriteFile(folders_.program / "a.dll", "old library");

    StartDialog();
    // Closing and the end of the threads are separate events. Waiting for both keeps the folders
    // still while they are compared.
    ASSERT_TRUE(RunUntil([this] { return dialog_->IsClosed() && !dialog_->HasRunningThreads(); }));

    EXPECT_EQ(testsupport::ReadFile(folders_.program / "a.dll"), "new library");
    EXPECT_EQ(testsupport::ReadFile(folders_.program / "Skins/blue/deep.png"), "deeper skin image");
    EXPECT_EQ(testsupport::ReadFile(folders_.program / "skins/lower.png"), "lower-case folder");
    EXPECT_FALSE(fs::exists(folders_.program / "Skins/face.png"));
    EXPECT_FALSE(fs::exists(folders_.program / "updater"));
    EXPECT_FALSE(fs::exists(folders_.program / "setup"));
    // Left staged: the skin file, the updater, the setup program it ran from.
    EXPECT_EQ(FilesBelow(folders_.staging), (std::vector<std::string>{"Skins/face.png", "setup/setup.exe", "updater"}));
    // The setup program runs as a process of its own, so its marker may come only after the dialog
    // has closed.
    EXPECT_TRUE(RunUntil([&] { return fs::exists(setupRan); }, 5s));
    EXPECT_TRUE(dialog_->IsClosed());
    EXPECT_TRUE(view_.EverShowedStatus("所有文件下载完毕，此次升级成功！"));
}

TEST_F(UpdaterTest, AReplacedProgramKeepsItsRunBitAndANewFileIsPlain) {
    Publish("Lexmora", MainProgramBytes("1.3.0.0", "new program"));
    Publish("lib/new.so", "new file");
    PublishList({"Lexmora", "lib/new.so"});
    // The run bit is set on the old file only. The new one has to take it over, or the updated
    // program could not be started.
    fs::permissions(folders_.program / "Lexmora", static_cast<fs::perms>(0755));

    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
    EXPECT_EQ(testsupport::ReadFile(folders_.program / "Lexmora"), MainProgramBytes("1.3.0.0", "new program"));
    EXPECT_EQ(ModeOf(folders_.program / "Lexmora"), 0755u);
    // A new file has no earlier mode to keep, and it gets no run bit.
    EXPECT_EQ(ModeOf(folders_.program / "lib/new.so") & 0111, 0u);
    EXPECT_FALSE(fs::exists(folders_.staging / "update.txt"));
    EXPECT_EQ(Button(), "更新");
    EXPECT_TRUE(view_.IsEnabled(kIdUpdateButton));
    // The button was disabled while the files were put in place.
    const auto history = view_.ButtonHistory();
    // The history holds pairs of caption and enabled state, so this finds a disabled button even
    // though it is enabled again by now.
    EXPECT_TRUE(std::find(history.begin(), history.end(), std::pair<std::string, bool>("更新", false)) !=
                history.end());
}

// A power failure at any moment leaves each file old or whole: its bytes
// reach the disk before it takes its staged place, and again before its final one.
TEST_F(UpdaterTest, EveryFileIsOnTheDiskBeforeItIsStagedAndBeforeItIsInstalled) {
    Publish("a.dll", "new library");
    PublishList({"a.dll"});
    testsupport::WriteFile(folders_.program / "a.dll", "old library");
    // At each sync the recorder notes both places as "staged|installed". A file that is not there
    // reads as empty, so "|old library" means nothing is staged yet.
    testsupport::SyncRecorder syncs([this] {
        return testsupport::ReadFile(folders_.staging / "a.dll") + "|" +
               testsupport::ReadFile(folders_.program / "a.dll");
    });
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    ASSERT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
    std::vector<std::string> seen;
    // Only syncs of the new bytes count. They should be seen first as "|old library", then as "new
    // library|old library" once staged. "|new library" would mean a sync after the file had
    // already moved to its final place.
    for (const auto& sync : syncs.SyncsOf("new library")) seen.push_back(sync.seen);
    EXPECT_THAT(seen, testing::Contains("|old library")) << "synced before it is staged";
    EXPECT_THAT(seen, testing::Contains("new library|old library")) << "synced before it is installed";
    EXPECT_THAT(seen, testing::Not(testing::Contains("|new library"))) << "never synced only after the rename";
}

TEST_F(UpdaterTest, AFileThatFailsLeavesTheOthersStagedAndInstallsNothing) {
    Publish("one.dat", "first");
    Publish("three.dat", "third");
    // The entry for "two.dat" is well formed, but the file is not published, so the server answers
    // 404. It stands in the middle to show that the files before and after it are still fetched.
    PutListBytes(Signed(ListBody({"one.dat"}) + "two.dat|" + updater::FormatFileCheck(updater::DigestOfBytes("x")) +
                        "\n" + ListBody({"three.dat"})));

    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "部分文件没有下载成功，此次自动更新失败！");
    EXPECT_TRUE(view_.EverShowedStatus("404 error : Not Found"));
    // One request for each entry: the failure neither ends the pass nor brings a second try within
    // it.
    EXPECT_EQ(FileRequests(), 3u);
    EXPECT_EQ(FilesBelow(folders_.program), std::vector<std::string>{"Lexmora"});
    // The good files stay staged together with the list, while the program folder keeps only the
    // main program.
    EXPECT_EQ(FilesBelow(folders_.staging), (std::vector<std::string>{"one.dat", "three.dat", "update.txt"}));
    EXPECT_EQ(Button(), "更新");
    EXPECT_TRUE(view_.IsEnabled(kIdUpdateButton));
}

TEST_F(UpdaterTest, WhatAKilledRunLeftInTheDownloadFolderGoesAtTheNextCheck) {
    testsupport::WriteFile(folders_.download / "lib/big.dat", std::string(5000, 'k'));
    // One leftover has the name of a listed file and the other is unknown to the list. Both have
    // to go, and "half" must not be taken for the download of "a.dat".
    testsupport::WriteFile(folders_.download / "a.dat", "half");
    Publish("a.dat", "a");
    PublishList({"a.dat"});
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
    EXPECT_EQ(FilesBelow(folders_.download), std::vector<std::string>{});
}

TEST_F(UpdaterTest, TheMainProgramHookComesOncePerListBeforeTheFirstDownload) {
    Publish("a.dat", "a");
    PublishList({"a.dat"});
    // The fixture now shows a running main program. It stays there through both checks, so the
    // hook has reason to come again.
    MainProgramRunning();
    std::vector<std::size_t> fileRequestsAtHook;
    StartDialog([&] { fileRequestsAtHook.push_back(FileRequests()); });
    ASSERT_TRUE(RunUntilSettled());
    // The single 0 proves two things: the hook came once, and no file had been requested by then.
    EXPECT_EQ(fileRequestsAtHook, std::vector<std::size_t>{0});
    Click();
    ASSERT_TRUE(RunUntilSettled());
    // The click fetches a list again, and the hook comes once more for it.
    EXPECT_EQ(fileRequestsAtHook.size(), 2u);
}

TEST_F(UpdaterTest, NoConnectionSaysSo) {
    // Nothing listens on this port, so the connection itself fails.
    serverUrl_ = "http://127.0.0.1:" + std::to_string(UnusedPort());
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "连接服务器失败");
    EXPECT_EQ(Button(), "更新") << "nothing runs";
    EXPECT_EQ(dialog_->PassesStarted(), 0);
}

TEST_F(UpdaterTest, AServerThatHangsUpEndsTheCheckAndTheButtonStartsItAgain) {
    // The server takes the request and hangs up without an answer, unlike the test before, where
    // no connection is made.
    server_.SetFault(service::kUpdateListPath, service::Fault::Drop());
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "连接服务器失败");
    server_.ClearFaults();
    Click();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "Quorvel1.2.0.0为最新版本 ，无需更新");
    // The dropped request counts too, so the click added exactly one.
    EXPECT_EQ(ListRequests(), 2u);
}

TEST_F(UpdaterTest, AnAddressThatIsNoUrlGetsItsMessageBox) {
    // The text has spaces and no scheme, so it is refused before anything is sent.
    serverUrl_ = "127.0.0.1 update server";
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    const auto boxes = boxes_->Requests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "This url is not valid!");
    EXPECT_EQ(server_.Requests().size(), 0u);
    // Nothing downloads after the box, and the dialog says so.
    EXPECT_EQ(Status(), "当前文件下载失败");
    EXPECT_EQ(Button(), "更新");
    EXPECT_EQ(view_.Title(), "Quorvel自动更新");
}

// The list is read again from the staging folder, where it may have gone
// since it was checked: the pupil is told, and nothing is downloaded.
TEST_F(UpdaterTest, AStagedListThatCannotBeReadAnyMoreGetsItsMessageBox) {
    Publish("a.dll", "new library");
    PublishList({"a.dll"});
    // Runs after the list was checked and staged but before it is read back, the one moment at
    // which it can go missing here.
    beforeListRead_ = [this] { fs::remove(folders_.staging / "update.txt"); };
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    const auto boxes = boxes_->Requests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Update.txt文件打开失败，请检查是文件是否存在！");
    EXPECT_EQ(boxes[0].caption, "Quorvel自动更新");
    EXPECT_EQ(FileRequests(), 0u);
    // The box ends the check before a download pass starts.
    EXPECT_EQ(dialog_->PassesStarted(), 0);
    EXPECT_EQ(Button(), "更新");
}

// The list is asked for as any file is: with the product site as its
// referrer and any type accepted.
TEST_F(UpdaterTest, TheListRequestCarriesItsRefererAndAccept) {
    ScopedSetting site(Setting::ProductSiteUrl, "http://127.0.0.1:8765/quorvel");
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    const auto requests = server_.RequestsTo(service::kUpdateListPath);
    ASSERT_EQ(requests.size(), 1u);
    // The setting has no slash at its end, and the header gets one.
    EXPECT_EQ(requests[0].Header("Referer"), "http://127.0.0.1:8765/quorvel/");
    EXPECT_EQ(requests[0].Header("Accept"), "*/*");
}

TEST_F(UpdaterTest, AListThatCannotBeStagedIsAFailedDownload) {
    // The staging folder is a file: the list cannot be staged or read there.
    testsupport::WriteFile(folders_.staging, "not a folder");
    // An empty signed list would otherwise be reported as the current version. The failed download
    // below therefore comes from the staging and not from the list.
    PutListBytes(Signed(""));
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "当前文件下载失败");
    // This failure shows in the status alone. The message box belongs to a list that was staged
    // and then lost.
    EXPECT_TRUE(boxes_->Requests().empty());
}

TEST_F(UpdaterTest, CloseDuringTheDownloadsEndsEverythingAndInstallsNothing) {
    Publish("big.dat", std::string(200000, 'b'));
    PublishList({"big.dat"});
    // The server stops after 1000 of the 200000 bytes, so the download is certainly unfinished
    // when the dialog closes.
    server_.HoldAfter("/kestrana/big.dat", 1000);
    StartDialog();
    ASSERT_TRUE(RunUntil([this] { return FileRequests() == 1; }));
    dialog_->OnClose();
    EXPECT_TRUE(dialog_->IsClosed());
    // The threads must end while the server still holds the answer back. Releasing it before this
    // line would let a close pass that merely waits for the download.
    ASSERT_TRUE(RunUntil([this] { return !dialog_->HasRunningThreads(); }));
    server_.Release("/kestrana/big.dat");
    EXPECT_EQ(dialog_->InstallationsBegun(), 0);
    EXPECT_EQ(FilesBelow(folders_.program), std::vector<std::string>{"Lexmora"});
}

TEST_F(UpdaterTest, AMoveThatFailsIsReportedAndTheListStaysForAnotherTry) {
    Publish("a.dll", "new library");
    Publish("data", "a file where a folder is");
    PublishList({"a.dll", "data"});
    // A folder with content stands where the file "data" should go, so this one move cannot
    // succeed.
    fs::create_directories(folders_.program / "data/inner");
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "部分文件安装失败，此次自动更新失败！");
    // The success text must not have appeared even for a moment before the failure.
    EXPECT_FALSE(view_.EverShowedStatus("所有文件下载完毕，此次升级成功！"));
    EXPECT_TRUE(fs::is_directory(folders_.program / "data/inner"));
    // The success path removes the list; here it has to stay, or the next try would have nothing
    // to install from.
    EXPECT_TRUE(fs::exists(folders_.staging / "update.txt"));
    EXPECT_TRUE(view_.IsEnabled(kIdUpdateButton));
    EXPECT_FALSE(dialog_->IsClosed()) << "the failure stays readable; nothing is started";
}

TEST_F(UpdaterTest, ASetupProgramThatDoesNotStartIsReportedAndTheDialogStays) {
    // The bytes are neither an executable nor a script with "#!", so the download and its digest
    // are good and only the start fails.
    Publish("setup/setup.exe", std::string("\x01\x02 not a program"));
    PublishList({"setup/setup.exe"});
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "安装程序启动失败，此次自动更新失败！");
    EXPECT_FALSE(dialog_->IsClosed());
}

// The main program ended for the update; the new one starts and the dialog closes.
TEST_F(UpdaterTest, AfterAGoodInstallationTheNewMainProgramStarts) {
    const fs::path ran = temp_.Path() / "new-main-ran";
    // The published bytes carry the version marker and are a shell script as well, so the file
    // passes as the main program and leaves a trace when it runs.
    Publish("Lexmora", MainProgramBytes("1.3.0.0", "#!/bin/sh\necho ran > '" + ran.string() + "'\nexit 0\n"));
    PublishList({"Lexmora"});
    // The new file takes its mode from this one. Without the run bit the installed program could
    // not start.
    fs::permissions(folders_.program / "Lexmora", static_cast<fs::perms>(0755));
    StartDialog();
    ASSERT_TRUE(RunUntil([&] { return dialog_->IsClosed() && fs::exists(ran); }));
    EXPECT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
}

// The main program that asked for the update may still be ending when the
// installation is done: its new version starts once it is gone.
TEST_F(UpdaterTest, TheNewMainProgramWaitsUntilTheOldOneHasEnded) {
    const fs::path ran = temp_.Path() / "new-main-ran";
    Publish("Lexmora", MainProgramBytes("1.3.0.0", "#!/bin/sh\necho ran > '" + ran.string() + "'\nexit 0\n"));
    PublishList({"Lexmora"});
    fs::permissions(folders_.program / "Lexmora", static_cast<fs::perms>(0755));
    // Puts the process entry 4242 into the fixture's process folder, where the dialog looks for a
    // running main program.
    MainProgramRunning();
    StartDialog();
    ASSERT_TRUE(RunUntil([this] { return Status() == "所有文件下载完毕，此次升级成功！"; }));
    // The condition is never true, so this just lets the loop run for half a second, time enough
    // for a wrong start to show.
    loop_->RunUntil([] { return false; }, 500ms);
    EXPECT_FALSE(dialog_->IsClosed());
    EXPECT_FALSE(fs::exists(ran)) << "not beside the old one";

    // Removing the entry is how the old program ends for the dialog. Only then may the new one
    // start.
    fs::remove_all(processFolder_ / "4242");
    ASSERT_TRUE(RunUntil([&] { return dialog_->IsClosed() && fs::exists(ran); }, 5s));
}

// Started by hand beside a main program that goes on running: no second
// copy, and the dialog stays with its button.
class UpdaterBesideARunningProgram : public UpdaterTest {
protected:
    // The wait for the old program is measured on this clock, so the test can pass it without
    // waiting in real time. The scoped clock below takes this object and must stay after it.
    std::shared_ptr<platform::FakeClock> clock_ = std::make_shared<platform::FakeClock>(1'700'000'000);
    platform::ScopedClock scopedClock_{clock_};
};

TEST_F(UpdaterBesideARunningProgram, AMainProgramThatGoesOnRunningIsLeftAlone) {
    const fs::path ran = temp_.Path() / "new-main-ran";
    Publish("Lexmora", MainProgramBytes("1.3.0.0", "#!/bin/sh\necho ran > '" + ran.string() + "'\nexit 0\n"));
    PublishList({"Lexmora"});
    fs::permissions(folders_.program / "Lexmora", static_cast<fs::perms>(0755));
    MainProgramRunning();
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
    // The steps add up to more than the whole wait: for a wait of 1000 ms there would be six
    // steps, 1200 ms in all. The loop runs briefly after each one so that the dialog can notice
    // the new time and look again.
    for (int waited = 0; waited <= updater::kMainProgramEndWaitMs; waited += 200) {
        clock_->AdvanceMs(200);
        loop_->RunUntil([] { return false; }, 30ms);
    }
    // Gone now, but the wait is over: nothing starts behind the pupil's back.
    fs::remove_all(processFolder_ / "4242");
    // A further second gives a check that is still active its chance to see that the program has
    // gone and start the new one wrongly.
    clock_->AdvanceMs(1000);
    loop_->RunUntil([] { return false; }, 100ms);
    EXPECT_FALSE(dialog_->IsClosed());
    EXPECT_FALSE(fs::exists(ran));
    EXPECT_EQ(Button(), "更新");
    EXPECT_TRUE(view_.IsEnabled(updater::kIdUpdateButton));
}

// A new updater waits staged where the main program's update check looks
// for it, and that check puts it in place, runnable, before it starts it.
TEST_F(UpdaterTest, TheStagedUpdaterIsTheOneTheMainProgramPutsInPlace) {
    const std::string newUpdater = "#!/bin/sh\necho new updater\n";
    Publish("updater", newUpdater);
    PublishList({"updater"});
    testsupport::WriteFile(folders_.program / "updater", "old updater");
    fs::permissions(folders_.program / "updater", static_cast<fs::perms>(0755));
    StartDialog();
    ASSERT_TRUE(RunUntil([this] { return dialog_->IsClosed() && !dialog_->HasRunningThreads(); }));
    // The updater is the one file of this list, and its staging is the whole result: the dialog
    // closes without touching the installed copy.
    EXPECT_EQ(testsupport::ReadFile(folders_.program / "updater"), "old updater") << "never written while it runs";

    // The main program's next accepted update.
    ASSERT_TRUE(InstallStagedUpdater((folders_.staging / "updater").string(), (folders_.program / "updater").string()));
    EXPECT_EQ(testsupport::ReadFile(folders_.program / "updater"), newUpdater);
    // The staged file was a plain download, so the run bits are set while it is put in place.
    EXPECT_EQ(ModeOf(folders_.program / "updater") & 0111, 0111u);
    EXPECT_FALSE(fs::exists(folders_.staging / "updater"));

    // Both programs mean the same place: the data folder's "update/updater".
    CPathConfig& paths = CPathConfig::GetInstance();
    // The two sides are worked out by separate code. If they drifted apart, the updater would wait
    // staged in a place where the main program does not look.
    EXPECT_EQ(updater::UpdateFolders::ForThisProgram().staging / updater::kUpdaterPath,
              fs::path(paths.GetDataDir() + "update/updater"));
}

// The pupil ended the main program for the update: whatever came of it,
// closing the dialog brings the main program back.
class UpdaterClosedTest : public UpdaterTest {
protected:
    // The base fixture goes first, because its folders are used here. The main program then
    // becomes a script that can run and leaves a trace, still with the old version so that the
    // checks go on as usual.
    void SetUp() override {
        UpdaterTest::SetUp();
        testsupport::WriteFile(folders_.program / "Lexmora",
                               MainProgramBytes(kVersion, "#!/bin/sh\necho ran >> '" + ran_.string() + "'\nexit 0\n"));
        fs::permissions(folders_.program / "Lexmora", static_cast<fs::perms>(0755));
    }
    // The program starts as a process of its own, so its trace is awaited for up to five seconds.
    bool MainProgramRan() {
        return RunUntil([this] { return fs::exists(ran_); }, 5s);
    }

    fs::path ran_ = temp_.Path() / "main-ran";
};

TEST_F(UpdaterClosedTest, AfterAFailureAPauseOrNoConnectionTheMainProgramStartsAgain) {
    struct Case {
        const char* name;
        std::function<void()> play;
    } cases[] = {
        {"a failed installation",
         [this] {
             // The only entry is a file the server does not have, so nothing can be installed.
             PutListBytes(Signed("two.dat|" + updater::FormatFileCheck(updater::DigestOfBytes("x")) + "\n"));
             StartDialog();
             ASSERT_TRUE(RunUntilSettled());
             ASSERT_EQ(Status(), "部分文件没有下载成功，此次自动更新失败！");
         }},
        {"a pause",
         [this] {
             Publish("big.dat", std::string(100000, 'b'));
             PublishList({"big.dat"});
             // The answer stops after 10 bytes, which keeps the download open until the click
             // pauses it.
             server_.HoldAfter("/kestrana/big.dat", 10);
             StartDialog();
             ASSERT_TRUE(RunUntil([this] { return FileRequests() == 1; }));
             Click();
             ASSERT_TRUE(RunUntilSettled());
             ASSERT_EQ(view_.Title(), "停止更新");
             // The held answer is let go here so that it does not hang on into the next case.
             server_.Release("/kestrana/big.dat");
         }},
        {"no connection",
         [this] {
             serverUrl_ = "http://127.0.0.1:" + std::to_string(UnusedPort());
             StartDialog();
             ASSERT_TRUE(RunUntilSettled());
         }},
    };
    for (const Case& c : cases) {
        // Each case starts afresh. The trace of the last start would pass for a new one, and
        // staged files could be taken up again.
        fs::remove(ran_);
        fs::remove_all(folders_.staging);
        // An empty address makes the fixture use its own server again.
        serverUrl_.clear();
        // The pause waits for a request count of exactly 1, so the requests of the case before
        // must not be counted.
        server_.ClearRequests();
        c.play();
        EXPECT_FALSE(fs::exists(ran_)) << c.name << ": not before the close";
        // Sent through the window handle, the message takes the same way as a real close and is
        // handled before the call returns.
        platform::SendMessage(dialog_->Handle(), platform::WM_CLOSE);  // the close box
        EXPECT_TRUE(dialog_->IsClosed()) << c.name;
        EXPECT_TRUE(MainProgramRan()) << c.name;
    }
}

TEST_F(UpdaterClosedTest, NothingStartsForAStopSignalOrBesideARunningMainProgram) {
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    // The extra value marks a close by the system. Without it this would be the close of the test
    // above, which starts the main program.
    platform::SendMessage(dialog_->Handle(), platform::WM_CLOSE, updater::kCloseBySystem);
    EXPECT_TRUE(dialog_->IsClosed());

    // The second half closes in the ordinary way, but a main program is already running, so no
    // second one may start.
    MainProgramRunning();
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    platform::SendMessage(dialog_->Handle(), platform::WM_CLOSE);
    EXPECT_TRUE(dialog_->IsClosed());
    // A started program would need a moment to leave its trace, so the loop runs on before the
    // check. The one check at the end covers both closes.
    loop_->RunUntil([] { return false; }, 300ms);
    EXPECT_FALSE(fs::exists(ran_));
}

TEST_F(UpdaterTest, RunMainProgramStartsItAndCloses) {
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    const fs::path ran = temp_.Path() / "main-ran";
    // Written only after the check has settled. The script has no version marker, so starting it
    // must not depend on reading one.
    testsupport::WriteFile(folders_.program / "Lexmora", "#!/bin/sh\necho ran > '" + ran.string() + "'\n");
    fs::permissions(folders_.program / "Lexmora", static_cast<fs::perms>(0755));
    // The message is posted, not sent, so it is handled only when the loop runs in the wait below.
    platform::PostMessage(dialog_->Handle(), updater::WM_RUN_MAIN_PROGRAM);
    ASSERT_TRUE(RunUntil([&] { return dialog_->IsClosed() && fs::exists(ran); }));
}

}  // namespace
}  // namespace updater_test
