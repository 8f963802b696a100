#pragma once
// The windows a test gives the main window in place of the learning pages:
// each records what the main window asks of it. TestPages makes them and
// keeps a pointer to each one made, for the test to look at.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/MainWindowPages.h"
#include "pages/WindowMessages.h"
#include "platform/Display.h"
#include "platform/FakePage.h"
#include "platform/Image.h"
#include "platform/ImagePainter.h"
#include "ui/CommonDlg.h"

namespace lexmora_test {

class TestTabPage : public TabPage {
public:
    bool OnInitDialog() override {
        TabPage::OnInitDialog();
        if (onInit) onInit(*this);
        return true;
    }
    platform::FakePage& Page() { return dynamic_cast<platform::FakePage&>(*GetPage()); }

    int refreshes = 0;
    std::function<void(TestTabPage&)> onInit;
};

class TestBookPage : public TabPage {
public:
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg == WM_SET_CURRENT_BOOK) {
            books.push_back(w.IsText() ? w.Text() : "(not a text)");
            return 0;
        }
        return TabPage::OnMessage(msg, w, l);
    }
    void LoadSelectBookDlg(const platform::Rect& rect) {
        selections.push_back(rect);
        if (onSelect) onSelect();
    }
    platform::FakePage& Page() { return dynamic_cast<platform::FakePage&>(*GetPage()); }

    std::vector<std::string> books;
    std::vector<platform::Rect> selections;
    std::function<void()> onSelect;
};

class TestLogPage : public TabPage {
public:
    void WriteCacheFile(const std::string& cachePath, const std::string& dbPath, const std::string& userId,
                        const std::string& guestId) {
        calls.push_back("write " + cachePath + " " + dbPath + " " + userId + " " + guestId);
    }
    void UpdateCacheOfServer(const std::string& cachePath) {
        calls.push_back("upload " + cachePath);
        if (onUpload) onUpload();
    }
    std::vector<std::string> calls;
    std::function<void()> onUpload;  // does what the real page's upload does
};

class TestPlanView : public CDialog {
public:
    void SetMainWnd(platform::HWND main) { mainWindow = main; }
    platform::HWND GetMainWnd() const { return mainWindow; }
    void MoveView(const platform::Rect& rect) {
        calls.push_back("move " + std::to_string(rect.width) + "x" + std::to_string(rect.height));
    }
    void SetItemValue(const std::string& code, std::int64_t state) {
        calls.push_back("item " + code + " " + std::to_string(state));
    }
    void ShowUnitPlan(const std::string& unit) { calls.push_back("unit '" + unit + "'"); }
    void SetBackgroundBrush() { calls.push_back("redraw"); }
    std::vector<std::string> calls;
    platform::HWND mainWindow = 0;

protected:
    void CreateOnDisplay(platform::Display& display) override {
        if (platform::MessageWindow* frame = ParentFrame()) AttachPeer(display.CreateChild(*this, *frame));
    }
    bool IsChildWindow() const override { return true; }
};

class TestPlanEditor : public CCommonDlg {
public:
    explicit TestPlanEditor(platform::HWND parent) : CCommonDlg(parent) {}
    void SetTitleText(const std::string& text) { title = text; }
    void SetPlanRect(int left, int top, int right, int bottom) { rect = {left, top, right - left, bottom - top}; }
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        if (whileOpen) whileOpen(*this);
        return true;
    }
    std::string title;
    platform::Rect rect;
    std::function<void(TestPlanEditor&)> whileOpen;
};

struct TestPages {
    TestBookPage* book = nullptr;
    TestTabPage* unfamiliarWords = nullptr;
    TestTabPage* todayWords = nullptr;
    TestLogPage* log = nullptr;
    TestPlanView* planView = nullptr;
    TestPlanEditor* planEditor = nullptr;  // while it exists
    // Given to the today page and the plan editor as they are made.
    std::function<void(TestTabPage&)> todayOnInit;
    std::function<void(TestPlanEditor&)> planEditorWhileOpen;
    int planEditorRuns = 0;

    pages::MainWindowPages Makers() {
        pages::MainWindowPages makers;
        makers.bookPage = [this] {
            pages::TabPageSlot slot = Slot(book, std::make_unique<TestBookPage>());
            slot.openBookSelect = [page = book](const platform::Rect& rect) { page->LoadSelectBookDlg(rect); };
            return slot;
        };
        makers.unfamiliarWordsPage = [this] {
            pages::TabPageSlot slot = Slot(unfamiliarWords, std::make_unique<TestTabPage>());
            slot.refresh = [page = unfamiliarWords] { ++page->refreshes; };
            return slot;
        };
        makers.todayWordsPage = [this] {
            auto made = std::make_unique<TestTabPage>();
            made->onInit = todayOnInit;
            pages::TabPageSlot slot = Slot(todayWords, std::move(made));
            slot.refresh = [page = todayWords] { ++page->refreshes; };
            return slot;
        };
        makers.logPage = [this] {
            pages::TabPageSlot slot = Slot(log, std::make_unique<TestLogPage>());
            slot.writeCacheFile = [page = log](const std::string& cache, const std::string& db, const std::string& id,
                                               const std::string& guestId) {
                page->WriteCacheFile(cache, db, id, guestId);
            };
            slot.updateCacheOfServer = [page = log](const std::string& cache) { page->UpdateCacheOfServer(cache); };
            return slot;
        };
        makers.planView = [this] { return pages::PlanViewSlotOf(Keep(planView, std::make_unique<TestPlanView>())); };
        makers.planEditor = [this](platform::HWND main) {
            auto editor = std::make_unique<TestPlanEditor>(main);
            editor->whileOpen = planEditorWhileOpen;
            ++planEditorRuns;
            return pages::PlanEditorSlotOf(Keep(planEditor, std::move(editor)));
        };
        return makers;
    }

private:
    template <typename T>
    static std::unique_ptr<T> Keep(T*& slot, std::unique_ptr<T> made) {
        slot = made.get();
        return made;
    }
    // The page in a slot that names the main window to it.
    template <typename T>
    static pages::TabPageSlot Slot(T*& kept, std::unique_ptr<T> made) {
        kept = made.get();
        pages::TabPageSlot slot;
        slot.setMainWnd = [page = kept](platform::HWND main) { page->SetMainWnd(main); };
        slot.window = std::move(made);
        return slot;
    }
};

}  // namespace lexmora_test
