// The documents of one memory.dll, as jsdom holds them: the caller's
// document of each page window, the frames loaded into it (each a document
// with a window and function namespace of its own), and the element
// operations, page-function calls and frame loads of the UI engine's API.
//
// Elements are known to the native side by number. A frame element's one
// child is the root of the document loaded into it, and that root's parent
// is the frame element, so a script call made in a frame travels up through
// the frame to the handlers the native side attached to it.
"use strict";
const { JSDOM, ResourceLoader, VirtualConsole } = require("jsdom");
const values = require("./dom-values");

// Element states of the API table, as classes of the element.
const kStates = [
  [0x01, "current"], [0x02, "checked"], [0x04, "expanded"], [0x08, "collapsed"],
  [0x10, "marked"], [0x20, "disabled"], [0x40, "busy"], [0x80, "empty"],
];

// Serves a frame's files from what the native side read through the
// caller's resource entries, and nothing else.
class FrameFiles extends ResourceLoader {
  constructor(files) { super(); this.files = files; }
  fetch(url) {
    const name = decodeURIComponent(new URL(url).pathname.replace(/^\//, ""));
    const bytes = this.files.get(name);
    if (!bytes) return null;
    const done = Promise.resolve(bytes);
    done.abort = () => {};
    return done;
  }
}

class Session {
  constructor(channel, log) {
    this.channel = channel;
    this.log = log;
    this.ids = new WeakMap();
    this.nodes = new Map();
    this.nextId = 1;
    this.windows = new Map();      // page window -> the caller's JSDOM
    this.frames = new Map();       // frame element -> the window of its page
    this.frameOf = new WeakMap();  // a frame's document -> its frame element
    this.files = new WeakMap();    // a frame's document -> the files it was loaded from
    this.limbo = new JSDOM("").window.document;  // where created elements wait
    this.faults = [];              // misrouted calls, contract breaches, page errors
    this.scriptCalls = new Map();  // name -> how often the pages made that script call
  }

  fault(text) {
    this.faults.push(text);
    this.log("fault: " + text);
  }

  id(node) {
    if (!node) return 0;
    let id = this.ids.get(node);
    if (!id) {
      id = this.nextId++;
      this.ids.set(node, id);
      this.nodes.set(id, node);
    }
    return id;
  }

  node(id) {
    const node = this.nodes.get(id);
    if (!node) throw new Error("no element " + id);
    return node;
  }

  // A console of its own per document: page errors are faults.
  console(label) {
    const console = new VirtualConsole();
    console.on("jsdomError", e => this.fault(label + ": " + (e.detail && e.detail.stack || e.message)));
    console.on("error", (...a) => this.log(label + " console.error: " + a.join(" ")));
    console.on("warn", (...a) => this.log(label + " console.warn: " + a.join(" ")));
    console.on("log", (...a) => this.log(label + " console.log: " + a.join(" ")));
    return console;
  }

  // The host object a document's scripts call through: a script call made
  // through the document's root, answered synchronously.
  hostFor(window) {
    return {
      call: (name, args) => {
        this.scriptCalls.set(String(name), (this.scriptCalls.get(String(name)) || 0) + 1);
        const chain = this.chain(window.document.documentElement);
        const reply = this.channel.call(String(name), Array.prototype.map.call(args || [], values.encode), chain);
        if (reply.err) throw new window.Error(reply.err);
        return values.decode(reply.v, window.Array);
      },
    };
  }

  // The element and its ancestors, across frames.
  chain(element) {
    const out = [];
    for (let e = element; e; e = this.parentOf(e)) out.push(this.id(e));
    return out;
  }

  parentOf(element) {
    if (element.ownerDocument && element === element.ownerDocument.documentElement)
      return this.frameOf.get(element.ownerDocument) || null;
    return element.parentElement;
  }

  childrenOf(element) {
    const frame = this.frames.get(element);
    if (frame) return frame.document.documentElement ? [frame.document.documentElement] : [];
    return Array.from(element.children);
  }

  windowKey(msg) { return String(msg.w); }

  caller(msg) {
    const dom = this.windows.get(this.windowKey(msg));
    if (!dom) throw new Error("no document for window " + msg.w);
    return dom;
  }

  // The document a test addresses: the caller's, or a frame in it.
  document(msg) {
    const dom = this.caller(msg);
    if (!msg.frame) return dom.window.document;
    const frame = dom.window.document.querySelector(msg.frame);
    const loaded = frame && this.frames.get(frame);
    if (!loaded) throw new Error("no frame " + msg.frame);
    return loaded.document;
  }

  // A page function, called in the document that defines it, once its
  // scripts ran. A call anywhere else is a fault of the native side.
  callIn(window, label, name, args) {
    const document = window.document;
    const fn = document.readyState === "loading" ? undefined : window[name];
    if (document.readyState === "loading") {
      this.fault(`${name} called in ${label} before its scripts ran`);
      throw new Error("no function " + name);
    }
    if (typeof fn !== "function") {
      this.fault(`${name} called in ${label}, which does not define it`);
      throw new Error("no function " + name);
    }
    const declared = window.PageFunctions;
    if (declared && (!Object.prototype.hasOwnProperty.call(declared, name) || declared[name].args !== args.length))
      this.fault(`${name}/${args.length} is not declared so in ${label}`);
    return values.encode(fn.apply(window, args.map(v => values.decode(v, window.Array))));
  }

  filesOf(document) { return this.files.get(document); }

  labelOf(document) {
    const frame = this.frameOf.get(document);
    return frame ? "frame " + (frame.getAttribute("src") || "") : "the caller's document";
  }

  run(msg) {
    const op = Ops[msg.op];
    if (!op) throw new Error("unknown operation " + msg.op);
    return op.call(this, msg);
  }
}

// The operations memory.dll sends; each answers a value for the reply.
const Ops = {
  document(msg) {
    const key = this.windowKey(msg);
    if (this.windows.has(key)) throw new Error("window " + key + " has a document");
    const session = this;
    const dom = new JSDOM(msg.html, {
      url: "https://caller.invalid/",
      runScripts: "dangerously",
      pretendToBeVisual: true,
      virtualConsole: this.console("the caller's document"),
      beforeParse(window) { window.orvnHost = session.hostFor(window); },
    });
    this.windows.set(key, dom);
    return this.id(dom.window.document.documentElement);
  },
  undocument(msg) {
    const dom = this.windows.get(this.windowKey(msg));
    if (!dom) return false;
    for (const [frame, loaded] of this.frames)
      if (frame.ownerDocument === dom.window.document) {
        loaded.close();
        this.frames.delete(frame);
      }
    this.windows.delete(this.windowKey(msg));
    dom.window.close();
    return true;
  },
  root(msg) {
    const dom = this.windows.get(this.windowKey(msg));
    return dom ? this.id(dom.window.document.documentElement) : 0;
  },
  select(msg) {
    const found = this.node(msg.e).querySelectorAll(msg.sel);
    const out = [];
    for (let i = 0; i < found.length && out.length < msg.max; ++i) out.push(this.id(found[i]));
    return out;
  },
  count(msg) { return this.childrenOf(this.node(msg.e)).length; },
  child(msg) { return this.id(this.childrenOf(this.node(msg.e))[msg.i]) || 0; },
  parent(msg) { return this.id(this.parentOf(this.node(msg.e))) || 0; },
  text(msg) { return this.node(msg.e).textContent; },
  setText(msg) { this.node(msg.e).textContent = msg.text; return true; },
  attr(msg) { return this.node(msg.e).getAttribute(msg.name); },
  setAttr(msg) {
    const e = this.node(msg.e);
    if (msg.value === null) e.removeAttribute(msg.name);
    else e.setAttribute(msg.name, msg.value);
    return true;
  },
  create(msg) {
    const e = this.limbo.createElement(msg.tag);
    if (msg.text) e.textContent = msg.text;
    return this.id(e);
  },
  insert(msg) {
    const e = this.node(msg.e), parent = this.node(msg.p);
    const after = Array.from(parent.children).filter(c => c !== e)[msg.i] || null;
    parent.insertBefore(e, after);
    return true;
  },
  detach(msg) { this.node(msg.e).remove(); return true; },
  state(msg) {
    const e = this.node(msg.e);
    for (const [bit, name] of kStates) {
      if (msg.clear & bit) e.classList.remove(name);
      if (msg.set & bit) e.classList.add(name);
    }
    return true;
  },
  callGlobal(msg) {
    const dom = this.caller(msg);
    return this.callIn(dom.window, "the caller's document", msg.name, msg.args);
  },
  callElement(msg) {
    const document = this.node(msg.e).ownerDocument;
    const window = document && document.defaultView;
    if (!window || document === this.limbo) {
      this.fault(`${msg.name} called through an element of no document`);
      throw new Error("no function " + msg.name);
    }
    return this.callIn(window, this.labelOf(document), msg.name, msg.args);
  },
  // The files a page refers to, for the native side to read.
  frameRefs(msg) {
    const document = new JSDOM(msg.html).window.document;
    const refs = [];
    for (const e of document.querySelectorAll("link[href], script[src], img[src]"))
      refs.push(e.getAttribute("href") || e.getAttribute("src"));
    return refs;
  },
  // Loads the page of a frame element from the files given. Its scripts
  // run as jsdom gets to them, after this answer: the page reports itself
  // by its own script calls.
  frameLoad(msg) {
    const frame = this.node(msg.e);
    const old = this.frames.get(frame);
    if (old) old.close();
    const files = new Map();
    for (const [name, base64] of Object.entries(msg.files)) files.set(name, Buffer.from(base64, "base64"));
    const session = this;
    const url = new URL(msg.src, "https://page.invalid/").href;
    const dom = new JSDOM(files.get(msg.page), {
      url,
      runScripts: "dangerously",
      resources: new FrameFiles(files),
      pretendToBeVisual: true,
      virtualConsole: this.console("frame " + msg.src),
      // In place before the page's first script runs: one that runs while
      // the document is read already calls out through the frame.
      beforeParse(window) {
        window.orvnHost = session.hostFor(window);
        session.frames.set(frame, window);
        session.frameOf.set(window.document, frame);
        session.files.set(window.document, files);
      },
    });
    void dom;
    return true;
  },
  frameReady(msg) {
    const frame = this.frames.get(this.node(msg.e));
    return !!frame && frame.document.readyState === "complete";
  },
};

module.exports = { Session, Ops };
