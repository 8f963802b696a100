"use strict";
// The test pages' script (TestSound.htm, TestChinese.htm): the test window
// fills the page word by word and asks it to judge the answer. A page adds
// setInfo, which takes the word the way that test gives it, and its task
// sentence as the hint's text.
let expected = "";
let total = 0;
let startedAt = 0;
let keepVerdict = false;
let judgedWrong = false;
let wrongShown = 0;

// The band above the card, the same on both pages: the page's title, where
// the pupil is, the wrong answers, the time and the close box, then the
// progress bar. The page calls it from a script where the band goes.
function writeBand() {
  document.currentScript.insertAdjacentHTML("beforebegin", `<header class="band">
    <h1></h1>
    <div class="counts">
      <span>第 <b id="nowPos">1</b> / <b id="wordsNum">0</b> 个</span>
      <span>答错 <b id="wrongCount">0</b> 个</span>
      <span>用时 <b id="clock">00:00</b></span>
    </div>
    <button id="CLOSE" class="close" title="关闭" aria-label="关闭">×</button>
  </header>
  <div class="bar"><div id="bar"></div></div>`);
  document.querySelector(".band h1").textContent = document.title;
}

// The same answer whatever its case, blanks around it, blanks doubled in it
// or the shape of its apostrophes.
function normal(text) {
  return String(text).replace(/[\u2018\u2019]/g, "'").trim().replace(/\s+/g, " ").toLowerCase();
}

function verdict(text, kind) {
  const el = Lexmora.setText("verdict", text);
  el.className = "verdict" + (kind ? " " + kind : "");
  if (kind !== "lx-done") delete el.dataset.word;
}

function progress(position) {
  const share = total > 0 ? Math.min(1, Math.max(0, (Number(position) - 1) / total)) : 0;
  document.getElementById("bar").style.width = Math.round(share * 100) + "%";
}

function showClock() {
  const seconds = Math.floor((Date.now() - startedAt) / 1000);
  const mm = String(Math.floor(seconds / 60)).padStart(2, "0");
  const ss = String(seconds % 60).padStart(2, "0");
  Lexmora.setText("clock", mm + ":" + ss);
}

function letterCount(spelling) {
  return (String(spelling).match(/[A-Za-z]/g) || []).length;
}

// The hint under the word: the page's task sentence (the hint's text as the
// page comes) and how many letters the answer has.
function showTask(spelling) {
  const hint = document.getElementById("hint");
  if (hint.dataset.task === undefined) hint.dataset.task = hint.textContent;
  Lexmora.setText(hint, hint.dataset.task + "（共 " + letterCount(spelling) + " 个字母）");
}

function setWordsNum(n) { total = Number(n) || 0; Lexmora.setText("wordsNum", n); }
function setNowPos(n) { Lexmora.setText("nowPos", n); progress(n); }
function setWrongCount(n) { wrongShown = Number(n) || 0; Lexmora.setText("wrongCount", n); }
function add_textbox_btn(spelling) {
  expected = String(spelling);
  const box = document.getElementById("TEXTBOX");
  box.value = "";
  box.readOnly = false;
  showTask(expected);
  judgedWrong = false;
  if (keepVerdict) {
    keepVerdict = false;
    const last = document.getElementById("verdict");
    if (last.dataset.word) verdict("上一个答对了：" + last.dataset.word, "lx-done lx-kept");
  } else {
    verdict("", "");
  }
}
function setCaretPosition() {
  const box = document.getElementById("TEXTBOX");
  box.focus();
  box.setSelectionRange(box.value.length, box.value.length);
}
function initT(n) {
  total = Number(n) || total;
  if (startedAt === 0) {
    startedAt = Date.now();
    setInterval(showClock, 1000);
  }
  showClock();
}
function test() {
  const right = expected !== "" && normal(document.getElementById("TEXTBOX").value) === normal(expected);
  if (right) {
    verdict("答对了！" + expected, "lx-done");
    document.getElementById("verdict").dataset.word = expected;
  } else {
    verdict("不对哦，正确拼写是 " + expected + "。按回车键继续", "lx-error");
    // A word counts as wrong once, however often it is committed.
    if (!judgedWrong) Lexmora.setText("wrongCount", wrongShown + 1);
    judgedWrong = true;
  }
  return right;
}
// The right answer stays in view while the next word comes.
function goToNext() { keepVerdict = true; }
function next() { verdict("", ""); }

// The word answered right a moment ago stops showing once the pupil types.
document.addEventListener("DOMContentLoaded", function () {
  document.getElementById("TEXTBOX").addEventListener("input", function () {
    if (document.getElementById("verdict").classList.contains("lx-kept")) verdict("", "");
  });
});
