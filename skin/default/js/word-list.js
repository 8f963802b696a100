/* What the two review lists (TodayUnfamiliarWords.html, MyUnfamiliarWords.html)
 * share: the blank rows under a short list and the actions under it, each
 * asked of the host. Included after the page's markup, before its own script.
 */
"use strict";

function setEnabledActions(on) {
  ["study", "test", "listen"].forEach(function (id) { Lexmora.setEnabled(id, on); });
}

// Blank rows under a short list, a cell for each of the list's columns.
function addSpaceRow(count) {
  var n = parseInt(count, 10) || 0;
  var columns = Lexmora.byId("words").tHead.rows[0].cells.length;
  for (var i = 0; i < n; i++) {
    var tr = document.createElement("tr");
    tr.className = "space";
    for (var c = 0; c < columns; c++) tr.appendChild(document.createElement("td"));
    Lexmora.byId("rows").appendChild(tr);
  }
}

[["study", "ClickStudy"], ["test", "ClickTest"], ["listen", "ClickListenWrite"], ["newWords", "StudyNewWord"],
 ["back", "ClickBack"]].forEach(function (action) {
  Lexmora.byId(action[0]).addEventListener("click", function () { Lexmora.callHost(action[1]); });
});
