#pragma once
// A bare page window for tests that drive a skin page through the script
// functions its window calls: it counts completed loads and answers script
// calls as text ("<failed>" when a call fails). UI thread.

#include <string>
#include <vector>

#include "ui/DHtmlDialog.h"

namespace lexmora_test {

class SkinPage : public CDHtmlDialog {
public:
    SkinPage() : CDHtmlDialog(0, "SkinPage") {}
    bool OnInitDialog() override {
        SetHostFlags(13);
        return true;
    }
    void OnDocumentComplete(const std::string&) override { ++completed; }
    std::string Call(const std::string& name, const std::vector<std::string>& args = {}) {
        return CallScriptArgs(name, args).value_or("<failed>");
    }
    std::string Eval(const std::string& expression) { return Call("eval", {expression}); }
    std::string TextOf(const std::string& id) { return Eval("document.getElementById('" + id + "').textContent"); }
    using CDHtmlDialog::SetElementValue;
    int completed = 0;
};

}  // namespace lexmora_test
