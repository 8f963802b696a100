/* What the two review lists (TodayUnfamiliarWords.html, MyUnfamiliarWords.html)
 * share: the blank rows under a short list and the actions under it, each
 * asked of the host. Included after the page's markup, before its own script.
 */
"use strict";

function setEnabledActions(on) {
  ["study", "test", "listen"].forEach(function (id) { Lexmora.setEnabled(id, on); });
}

// ---- The list's rows ------------------------------------------------------
//
// A long list is shown a window at a time: only the rows around the visible
// part of the list's box are in the table, between two blank rows that keep
// the list's whole height, and the window follows the scroll. Laying out a
// row costs the web engine far more than making it, so a book of thousands
// of words costs what a few screens of it cost. Each row is made, by the
// page's own row function, when it comes near the view; a shorter list is
// built whole at once.

var WINDOWED_FROM = 500;  // rows
var WINDOW_MARGIN = 80;   // rows made beyond the visible ones, on each side

var rowWindow = null;     // the long list shown now: its rows and the part in the table

function columnCount() {
  return Lexmora.byId("words").tHead.rows[0].cells.length;
}

// A blank row standing for count rows, its bottom border as wide as a
// row's (transparent).
function blankRow(w, count) {
  var tr = document.createElement("tr");
  tr.className = "window-blank";
  tr.setAttribute("aria-hidden", "true");
  var td = document.createElement("td");
  td.colSpan = columnCount();
  td.style.cssText = "padding:0;border:0;border-bottom:" + w.border + "px solid transparent;height:" +
      (count * w.pitch - w.border) + "px";
  tr.appendChild(td);
  return tr;
}

// Where an element's top or bottom edge is in the whole list (box coordinates).
function placeInBox(w, element, edge) {
  return element.getBoundingClientRect()[edge] - w.box.getBoundingClientRect().top + w.box.scrollTop;
}

// A blank row made as high as it must be for its edge to stand at place:
// the table's collapsed borders leave it a pixel off what its height says.
function fitBlank(w, blank, element, edge, place) {
  var cell = blank.firstChild;
  var offBy = place - placeInBox(w, element, edge);
  if (offBy !== 0) cell.style.height = (parseFloat(cell.style.height) + offBy) + "px";
}

// The rows from first up to last, between the blank rows that stand for the
// others, so that every row stands where it stands in the whole list.
function showWindow(first, last) {
  var w = rowWindow;
  w.first = first;
  w.last = last;
  var fragment = document.createDocumentFragment();
  var above = first > 0 ? fragment.appendChild(blankRow(w, first)) : null;
  var firstRow = null;
  for (var i = first; i < last; i++) {
    var row = fragment.appendChild(w.makeRow.apply(null, w.rows[i]));
    firstRow = firstRow || row;
  }
  var below = last < w.rows.length ? fragment.appendChild(blankRow(w, w.rows.length - last)) : null;
  // Kept over the rows' exchange, during which the list is shorter for a moment.
  var scrolled = w.box.scrollTop;
  w.body.textContent = "";
  w.body.appendChild(fragment);
  if (above) fitBlank(w, above, firstRow, "top", w.offset + first * w.pitch);
  if (below) fitBlank(w, below, below, "bottom", w.offset + w.rows.length * w.pitch);
  w.box.scrollTop = scrolled;
}

// The window around what the box shows now; made again only when the view
// comes near its edge.
function followScroll() {
  var w = rowWindow;
  if (!w) return;
  var top = Math.max(0, w.box.scrollTop - w.offset);
  var firstSeen = Math.floor(top / w.pitch);
  var lastSeen = Math.min(w.rows.length, Math.ceil((top + w.box.clientHeight) / w.pitch));
  var edge = WINDOW_MARGIN / 4;
  if (w.first >= 0 && (firstSeen - w.first >= edge || w.first === 0) &&
      (w.last - lastSeen >= edge || w.last === w.rows.length)) return;
  showWindow(Math.max(0, firstSeen - WINDOW_MARGIN), Math.min(w.rows.length, lastSeen + WINDOW_MARGIN));
}

// Puts the rows of a JSON array of argument arrays into the list's body,
// each made by makeRow; box is the element that scrolls the list.
function fillRows(body, box, rows, makeRow) {
  var list = JSON.parse(rows);
  if (list.length < WINDOWED_FROM) {
    var fragment = document.createDocumentFragment();
    for (var i = 0; i < list.length; i++) fragment.appendChild(makeRow.apply(null, list[i]));
    body.appendChild(fragment);
    return;
  }
  // A row's place in the list: measured on two rows made for it.
  body.textContent = "";
  var one = body.appendChild(makeRow.apply(null, list[0]));
  var two = body.appendChild(makeRow.apply(null, list[1]));
  var pitch = two.getBoundingClientRect().top - one.getBoundingClientRect().top;
  var offset = one.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop;
  var border = parseFloat(window.getComputedStyle(one.cells[0]).borderBottomWidth) || 0;
  rowWindow = { body: body, box: box, rows: list, makeRow: makeRow, pitch: pitch, offset: offset, border: border,
                first: -1, last: -1 };
  followScroll();
}

// The list scrolled to top, its window there at once.
function scrollRowsTo(box, top) {
  box.scrollTop = top;
  followScroll();
}

// Empties the list's body.
function clearRows(body) {
  rowWindow = null;
  body.textContent = "";
}

document.addEventListener("scroll", function (event) {
  if (rowWindow && event.target === rowWindow.box) window.requestAnimationFrame(followScroll);
}, true);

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
