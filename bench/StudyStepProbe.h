#pragma once
// The study step as the study page sees it: from the click on "REMEMBER" to
// the moment the next word's answer box gets its caret, the last of a
// step's calls. The page clicks the button itself (a timeout scheduled by the
// host), so no host call is inside the time. Install kStepProbe once per
// page, then per step evaluate kStepClick and, once the next word is there,
// kStepTimes: "<click to caret> <first call to caret>" in milliseconds.

namespace bench {

constexpr const char* kStepProbe = R"JS(
(function () {
  if (window.benchProbe) return 1;
  window.benchProbe = { clicked: 0, first: -1, last: -1 };
  const setPos = window.setNowPos;
  window.setNowPos = function (position) {
    if (benchProbe.clicked) benchProbe.first = performance.now();
    setPos(position);
  };
  const setCaret = window.setCaretPosition;
  window.setCaretPosition = function () {
    setCaret();
    if (benchProbe.clicked) {
      const now = performance.now();
      benchProbe.last = now - benchProbe.clicked;
      benchProbe.page = now - benchProbe.first;
      benchProbe.clicked = 0;
    }
  };
  return 1;
})()
)JS";

constexpr const char* kStepClick =
    "setTimeout(function(){benchProbe.last=-1;benchProbe.clicked=performance.now();"
    "document.getElementById('REMEMBER').click();},0);1";

constexpr const char* kStepTimes = "benchProbe.last + ' ' + benchProbe.page";

}  // namespace bench
