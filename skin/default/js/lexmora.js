/* The one script of every page of the skin, included as ../js/lexmora.js.
 *
 * Text that comes from outside the page (words, meanings, memos, names,
 * status texts) always goes in as text: nothing here ever hands it to
 * innerHTML, so markup or script inside it shows as the characters it is.
 * The only markup that is understood is "<br>" in a meaning, which becomes
 * a line break. Phonetic transcriptions carry numeric character references
 * ("&#601;"); they are decoded to characters by arithmetic, not by the HTML
 * parser. No framework and nothing fetched: pages work with no network.
 */
(function () {
  "use strict";

  // An element, or the element with this id.
  function element(target) {
    if (typeof target === "string") return document.getElementById(target);
    return target || null;
  }

  function asText(value) {
    return value === undefined || value === null ? "" : String(value);
  }

  // ---- Text insertion ----------------------------------------------------

  function setText(target, text) {
    const el = element(target);
    if (!el) return null;
    el.textContent = asText(text);
    return el;
  }

  const BREAK = /<br\s*\/?>/i;

  // The pieces of a meaning between its "<br>"s; everything else is text.
  function meaningLines(text) {
    return asText(text).split(new RegExp(BREAK.source, "gi"));
  }

  // A meaning: its "<br>"s become line breaks, everything else stays text.
  function setMeaning(target, text) {
    const el = element(target);
    if (!el) return null;
    el.textContent = "";
    meaningLines(text).forEach(function (line, i) {
      if (i > 0) el.appendChild(document.createElement("br"));
      if (line !== "") el.appendChild(document.createTextNode(line));
    });
    return el;
  }

  // "&#601;" and "&#x259;" become their characters. A reference that names
  // no character (zero, a surrogate, beyond U+10FFFF) stays as it was written.
  function decodeReferences(text) {
    return asText(text).replace(/&#(?:[xX]([0-9a-fA-F]{1,6})|([0-9]{1,7}));/g, function (whole, hex, dec) {
      const code = hex !== undefined ? parseInt(hex, 16) : parseInt(dec, 10);
      if (!(code > 0) || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return whole;
      return String.fromCodePoint(code);
    });
  }

  function setPhonetic(target, text) {
    return setText(target, decodeReferences(text));
  }

  // ---- Element helpers ---------------------------------------------------

  // A new element; options: id, className, text (inserted as text), title.
  function make(tag, options) {
    const el = document.createElement(tag);
    const o = options || {};
    if (o.id) el.id = o.id;
    if (o.className) el.className = o.className;
    if (o.title !== undefined) el.title = asText(o.title);
    if (o.text !== undefined) el.textContent = asText(o.text);
    return el;
  }

  function clear(target) {
    const el = element(target);
    if (el) el.textContent = "";
    return el;
  }

  function show(target, visible) {
    const el = element(target);
    if (el) el.hidden = visible === false;
    return el;
  }

  function hide(target) {
    return show(target, false);
  }

  // Buttons and fields get their disabled property; other elements (a
  // clickable div) the disabled look and aria-disabled.
  function setEnabled(target, enabled) {
    const el = element(target);
    if (!el) return null;
    const on = enabled !== false;
    if ("disabled" in el) el.disabled = !on;
    el.classList.toggle("lx-disabled", !on);
    if (on) el.removeAttribute("aria-disabled");
    else el.setAttribute("aria-disabled", "true");
    return el;
  }

  // The elements that makeRow makes of each row of a JSON array of argument
  // arrays, in one fragment: a list of thousands of rows goes into the page
  // in one go, not one insertion (and one layout) per row.
  function rowsFragment(rows, makeRow) {
    const fragment = document.createDocumentFragment();
    const list = JSON.parse(rows);
    for (let i = 0; i < list.length; i++) fragment.appendChild(makeRow.apply(null, list[i]));
    return fragment;
  }

  // Shows one sentence that tells the pupil what to do next, instead of a blank box.
  function showEmpty(target, sentence) {
    const el = clear(target);
    if (!el) return null;
    el.appendChild(make("div", { className: "lx-empty", text: sentence }));
    return el;
  }

  // ---- Loading overlay ----------------------------------------------------

  const OVERLAY_ID = "lx-loading";

  function overlay() {
    let box = document.getElementById(OVERLAY_ID);
    if (box) return box;
    box = make("div", { id: OVERLAY_ID, className: "lx-overlay" });
    box.hidden = true;
    box.setAttribute("role", "status");
    box.setAttribute("aria-live", "polite");
    box.appendChild(make("div", { className: "lx-spinner" }));
    box.appendChild(make("div", { id: OVERLAY_ID + "-text", className: "lx-status" }));
    (document.body || document.documentElement).appendChild(box);
    return box;
  }

  // Covers the page and says in words what is happening.
  function showLoading(text) {
    const box = overlay();
    setText(OVERLAY_ID + "-text", text);
    box.hidden = false;
    return box;
  }

  function hideLoading() {
    const box = document.getElementById(OVERLAY_ID);
    if (box) box.hidden = true;
  }

  // ---- Keyboard --------------------------------------------------------------

  // While an input method composes, Enter confirms the composition: it is
  // not the page's action. WebKit may deliver that Enter after
  // compositionend, with isComposing false but keyCode 229, so all three
  // signs are checked.
  let composing = false;
  document.addEventListener("compositionstart", function () { composing = true; }, true);
  document.addEventListener("compositionend", function () { composing = false; }, true);

  function isComposing(event) {
    return composing || event.isComposing === true || event.keyCode === 229;
  }

  // Elements whose own Enter means something else: a line break in a text
  // area, activation of a focused button or link. A check box or radio
  // button has no Enter of its own (Space ticks it), and a pupil who ticked
  // one with the mouse still expects Enter to run the page's action.
  function ownsEnter(target) {
    if (!target || target.nodeType !== 1) return false;
    if (target.isContentEditable) return true;
    const tag = target.tagName;
    if (tag === "TEXTAREA" || tag === "BUTTON" || tag === "A" || tag === "SELECT") return true;
    if (tag === "INPUT") {
      const type = String(target.type).toLowerCase();
      return type === "button" || type === "submit" || type === "reset";
    }
    return false;
  }

  function onKey(keyName, keyCode, handler, skip) {
    if (typeof handler !== "function") return function () {};
    const listener = function (event) {
      if (event.key !== keyName && event.keyCode !== keyCode) return;
      if (isComposing(event)) return;
      if (skip && skip(event.target)) return;
      event.preventDefault();
      handler(event);
    };
    document.addEventListener("keydown", listener);
    return function () { document.removeEventListener("keydown", listener); };
  }

  // Enter runs the page's main action; returns a function that stops it.
  function onEnter(handler) {
    return onKey("Enter", 13, handler, ownsEnter);
  }

  // Esc, for windows that have a close.
  function onEscape(handler) {
    return onKey("Escape", 27, handler, null);
  }

  // ---- The host ----------------------------------------------------------

  // Calls a method that the host offers as window.external; false when the
  // page runs without its host (the method is not there).
  function callHost(method) {
    const host = window.external;
    if (!host || typeof host[method] !== "function") return false;
    host[method].apply(host, Array.prototype.slice.call(arguments, 1).map(asText));
    return true;
  }

  window.Lexmora = Object.freeze({
    byId: function (id) { return document.getElementById(id); },
    setText: setText,
    setMeaning: setMeaning,
    meaningLines: meaningLines,
    decodeReferences: decodeReferences,
    setPhonetic: setPhonetic,
    make: make,
    clear: clear,
    show: show,
    hide: hide,
    setEnabled: setEnabled,
    showEmpty: showEmpty,
    rowsFragment: rowsFragment,
    showLoading: showLoading,
    hideLoading: hideLoading,
    isComposing: isComposing,
    onEnter: onEnter,
    onEscape: onEscape,
    callHost: callHost
  });
})();
