"use strict";
// The test result pages' script (TestSoundResult.html, TestChineseResult.html):
// the test window fills the page once the test has ended: the words answered
// wrong, then the counts, the time and the mark.
let rows = 0;

function show_result(spelling, word, meaning, typed) {
  const table = document.getElementById("rows");
  const row = Lexmora.make("tr");
  row.appendChild(Lexmora.make("td", { className: "spell", text: spelling, title: word }));
  const answer = String(typed === undefined || typed === null ? "" : typed);
  row.appendChild(Lexmora.make("td", answer.trim() === "" ? { className: "typed none", text: "（没有写）" }
                                                         : { className: "typed", text: answer }));
  row.appendChild(Lexmora.make("td", { text: meaning }));
  table.appendChild(row);
  rows += 1;
  Lexmora.show("list", true);
  Lexmora.hide("allRight");
}
function setWordsNum(n) { Lexmora.setText("wordsNum", n); }
function setWrongNum(n) { Lexmora.setText("wrongNum", n); }
function setTimeMin(n) { Lexmora.setText("timeMin", n); }
function setTimeSec(n) { Lexmora.setText("timeSec", n); }
function setTestMark(n) { Lexmora.setText("testMark", n); }
function isPass(mark) {
  const passed = Number(mark) >= 90;
  document.getElementById("mark").className = "mark " + (passed ? "passed" : "failed");
  Lexmora.setText("verdict", passed ? "恭喜过关！" : "还没过关，90 分才能过关，再试一次吧。");
  return passed;
}
function hideSecondBtn() { Lexmora.hide("SECONDSTUDY"); }
function showFullMarks() { Lexmora.show("fullMarks", true); }

document.addEventListener("DOMContentLoaded", function () {
  if (rows === 0) Lexmora.showEmpty("allRight", "没有写错的单词，真棒！");
});
