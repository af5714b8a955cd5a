// What tests do to a document besides the UI engine's API: user actions as
// DOM events, reads of what the page shows, probes evaluated in the page,
// the script calls and faults seen so far, and the document as a static
// file for a picture.
"use strict";
const values = require("./dom-values");

// A drag's data as a browser hands it to a drop: dropped files (with their
// full paths) and dragged links. jsdom has no DataTransfer of its own.
function dataTransfer(data) {
  const files = (data.paths || []).map(p => ({ name: p.replace(/^.*[\\/]/, ""), path: p }));
  const byType = new Map();
  if (data.links && data.links.length) byType.set("text/uri-list", data.links.join("\r\n"));
  if (data.text) byType.set("text/plain", data.text);
  return {
    files,
    types: (files.length ? ["Files"] : []).concat(Array.from(byType.keys())),
    getData: type => byType.get(type) || "",
    setData: (type, value) => byType.set(type, String(value)),
    dropEffect: "none",
    effectAllowed: "all",
  };
}

function makeEvent(window, type, init, data) {
  const options = Object.assign({ bubbles: true, cancelable: true }, init);
  if (/^(click|dblclick|mousedown|mouseup|contextmenu)$/.test(type)) return new window.MouseEvent(type, options);
  if (/^key/.test(type)) return new window.KeyboardEvent(type, options);
  if (/^(focus|blur)$/.test(type)) return new window.FocusEvent(type, Object.assign(options, { bubbles: false }));
  const event = new window.Event(type, options);
  if (/^drag|^drop$/.test(type)) Object.defineProperty(event, "dataTransfer", { value: dataTransfer(data || {}) });
  return event;
}

// Form controls keep their state in properties; the picture needs it in
// attributes.
function reflectState(live, copy) {
  const a = live.querySelectorAll("input, progress, select, textarea");
  const b = copy.querySelectorAll("input, progress, select, textarea");
  for (let i = 0; i < a.length && i < b.length; ++i) {
    const from = a[i], to = b[i];
    if (from.type === "checkbox" || from.type === "radio") {
      if (from.checked) to.setAttribute("checked", "");
      else to.removeAttribute("checked");
    } else if (from.localName === "textarea") {
      to.textContent = from.value;
    } else if ("value" in from && from.localName !== "select") {
      to.setAttribute("value", String(from.value));
    }
  }
}

const TestOps = {
  // Dispatches one event at the first match; false when nothing matches.
  dispatch(msg) {
    const document = this.document(msg);
    const target = document.querySelector(msg.sel);
    if (!target) return false;
    const window = document.defaultView;
    if (msg.value !== undefined && msg.value !== null) {
      if (target.type === "checkbox" || target.type === "radio") target.checked = !!msg.value;
      else target.value = String(msg.value);
    }
    if (msg.type === "focus") target.focus();
    const event = makeEvent(window, msg.type, msg.init || {}, msg.data);
    target.dispatchEvent(event);
    return { found: true, prevented: event.defaultPrevented };
  },
  // What the page shows at the first match: its text, an attribute, its
  // markup, a property; the number of matches; null when nothing matches.
  read(msg) {
    const document = this.document(msg);
    if (msg.what === "count") return document.querySelectorAll(msg.sel).length;
    const e = document.querySelector(msg.sel);
    if (!e) return null;
    switch (msg.what) {
      case "text": return e.textContent;
      case "attr": return e.getAttribute(msg.name);
      case "html": return e.innerHTML;
      case "outer": return e.outerHTML;
      case "prop": {
        const v = e[msg.name];
        return v === undefined || v === null ? null : String(v);
      }
      default: throw new Error("unknown read " + msg.what);
    }
  },
  // A test's probe: the body of a function run in the page's window; its
  // answer as a value (objects as JSON text).
  probe(msg) {
    const document = this.document(msg);
    const window = document.defaultView;
    const result = new window.Function(msg.code).call(window);
    if (result && typeof result === "object" && !Array.isArray(result)) return values.encode(JSON.stringify(result));
    return values.encode(result);
  },
  // How often the pages made each script call so far, by name; with
  // "clear", counting starts again after this answer.
  scriptCalls(msg) {
    const out = Object.fromEntries(this.scriptCalls);
    if (msg.clear) this.scriptCalls.clear();
    return out;
  },
  // The faults so far; with "clear", they are forgotten after this answer.
  faults(msg) {
    const out = this.faults.slice();
    if (msg.clear) this.faults.length = 0;
    return out;
  },
  // The document as the native side and the page's scripts left it, as a
  // file that shows the same with no script: its style sheets inlined, form
  // state and scroll positions in attributes, scripts left out.
  serialize(msg) {
    const document = this.document(msg);
    const copy = document.documentElement.cloneNode(true);
    reflectState(document, copy);
    // Scroll positions too, for the renderer to restore (a file has none).
    const live = document.documentElement.querySelectorAll("*"), copied = copy.querySelectorAll("*");
    for (let i = 0; i < live.length && i < copied.length; ++i)
      if (live[i].scrollTop > 0) copied[i].setAttribute("data-scroll-top", String(live[i].scrollTop));
    for (const s of copy.querySelectorAll("script")) s.remove();
    const files = this.filesOf(document);
    for (const link of copy.querySelectorAll('link[rel="stylesheet"]')) {
      const css = files && files.get(link.getAttribute("href"));
      const style = document.createElement("style");
      style.textContent = css ? css.toString("utf8") : "";
      link.replaceWith(style);
    }
    return "<!DOCTYPE html>\n" + copy.outerHTML + "\n";
  },
};

module.exports = { TestOps };
