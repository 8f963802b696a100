// A machine whose sound server is gone: no word can be heard, and the
// program says so once, in a box of its own, the first time a word cannot
// be played. Every failure is still reported to the service, and a later
// one only that: its report comes after a box would have been answered, so
// once the report is there, no box is coming.

#include "tests/e2e/e2e_fixture.h"

namespace e2e {
namespace {

constexpr platform::Point kSecondSpeaker{528, 254};

class WithoutASoundServer : public PupilsDay {
protected:
    // The service's reports of a failure of the word list's speaker.
    static int SpeakerReports(PupilService& service) {
        int reports = 0;
        for (const auto& request : service->RequestsTo("/guest_test_log")) {
            reports += request.body.find("CBookDlg::ClickSpeaker") != std::string::npos;
        }
        return reports;
    }
};

TEST_F(WithoutASoundServer, TheFirstWordThatCannotBePlayedSaysSoOnce) {
    NoSoundServer();
    PupilService service(home.File("service"));
    ASSERT_TRUE(service.Start(port));
    auto program = Start();
    const platform::Rect main = SignIn();
    EXPECT_FALSE(MessageBox()) << "starting without a sound server is no failure";
    ASSERT_TRUE(ChooseTab(main, kBooksTab));
    ASSERT_TRUE(WaitForColour(PointOf(main, kFirstStudy), kBrand)) << "the textbook page";
    ASSERT_TRUE(ClickIn(main, kFirstWordsList));
    ASSERT_TRUE(WaitUntil([&] { return ShowsText(PartOf(main, kFirstListRow)); }, 10s)) << "the word list";

    ASSERT_TRUE(ClickIn(main, kFirstSpeaker));
    std::optional<platform::Rect> box;
    ASSERT_TRUE(WaitUntil([&] { return (box = MessageBox()).has_value(); }, 15s)) << "the program says so";
    ASSERT_TRUE(WaitUntil([&] { return BoxDrawn(*box); }, 10s));
    Shot("no_sound_server.png");
    EXPECT_EQ(SpeakerReports(service), 0) << "the box comes before the report";
    ASSERT_TRUE(ClickMessageBox(*box, 3));
    EXPECT_TRUE(WaitUntil([&] { return SpeakerReports(service) == 1; }, 10s)) << "the failure reported";

    ASSERT_TRUE(ClickIn(main, kSecondSpeaker));
    EXPECT_TRUE(WaitUntil([&] { return SpeakerReports(service) == 2; }, 10s)) << "the second failure reported";
    EXPECT_FALSE(MessageBox()) << "the program said it once";
    Shot("no_sound_server_again.png");
}

}  // namespace
}  // namespace e2e
