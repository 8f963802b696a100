#include "pages/PageCall.h"

#include "ui/DHtmlDialog.h"

namespace pages {

void PlayCalls(CDHtmlDialog& page, const PageCalls& calls) {
    for (const PageCall& call : calls) page.CallScriptArgs(call.name, call.args);
}

}  // namespace pages
