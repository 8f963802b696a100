"use strict";
// The test result pages' script (TestSoundResult.html, TestChineseResult.html):
// the test window fills the page once the test has ended: the words answered
// wrong, then the counts, the time and the mark. The pages differ only in
// their title, so their one body is made here, as the script runs inside
// the body, before the page has loaded; the heading is the page's title.
let rows = 0;

document.body.insertAdjacentHTML("afterbegin", `<div class="result">
  <header class="band">
    <h1></h1>
    <button id="CLOSE" class="close" title="关闭" aria-label="关闭">×</button>
  </header>
  <section class="summary">
    <div id="mark" class="mark"><b id="testMark">0</b>分</div>
    <div>
      <div id="verdict" class="verdict">成绩出来了</div>
      <div class="stats">共测 <b id="wordsNum">0</b> 个单词，写错 <b id="wrongNum">0</b> 个，<!--
        -->用时 <b id="timeMin">0</b> 分 <b id="timeSec">0</b> 秒</div>
    </div>
    <div id="fullMarks" class="full" hidden>满分</div>
  </section>
  <section class="words">
    <table id="list" hidden>
      <thead><tr><th style="width: 26%">单词</th><th style="width: 26%">你写的</th><th>意思</th></tr></thead>
      <tbody id="rows"></tbody>
    </table>
    <div id="allRight"></div>
  </section>
  <footer class="actions">
    <button id="TULVEXWANG" class="lx-secondary-button" title="在浏览器中打开官网">去官网学技巧</button>
    <button id="SECONDSTUDY" class="lx-secondary-button" title="把写错的单词再记一遍">生词熟记</button>
    <button id="GOTOWORDPAGE" class="lx-secondary-button">返回教材</button>
    <button id="GOTIT" class="lx-end">我知道了</button>
  </footer>
</div>`);
document.querySelector(".band h1").textContent = document.title;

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
