// The DOM side of the stand-in UI engine: started by memory.dll with the
// loopback port it listens on, it keeps the caller's documents and the
// library page's frames in jsdom and answers the engine's operations.
//   node dom-engine.js PORT MAX_SECONDS MODULES_FOLDER LOG_FILE
//
// Both directions are synchronous and nest. A call from the native side is
// run on this (the page's) thread; while the page waits in a script call,
// the native side's calls that arrive meanwhile are run right there, nested,
// before the wait goes on. A script call made while no native call runs
// (an event, a timer) says so ("in": 0), so the native side can take it up
// once it is back at the top of its message loop instead of inside
// whatever it was doing.
"use strict";
// The packages come from the build folder the set-up installed them into.
if (process.argv[4]) {
  process.env.NODE_PATH = process.argv[4];
  require("module").Module._initPaths();
}
const fs = require("fs");
const path = require("path");
const { Worker, MessageChannel, receiveMessageOnPort } = require("worker_threads");
const { Session, Ops } = require("./dom-session");
const { TestOps } = require("./dom-test-ops");

const port = Number(process.argv[2]);
const maxSeconds = Number(process.argv[3] || 900);
// A reply the native side owes for longer than this is a hang.
const kReplyBoundMs = 120000;

const logFile = process.argv[5] ? fs.openSync(process.argv[5], "a") : 1;
function log(text) { fs.writeSync(logFile, new Date().toISOString() + " " + text + "\n"); }

class Channel {
  constructor() {
    this.counter = new Int32Array(new SharedArrayBuffer(4));
    const { port1, port2 } = new MessageChannel();
    this.inbox = port1;
    this.worker = new Worker(path.join(__dirname, "dom-socket.js"), {
      workerData: { port, maxSeconds, counter: this.counter.buffer, inbox: port2 },
      transferList: [port2],
    });
    this.worker.on("message", () => this.drain());
    this.worker.on("error", e => { log("socket worker: " + e.stack); process.exit(3); });
    this.nextId = 1;
    this.replies = new Map();
    this.running = [];  // ids of the native calls this thread is in, innermost last
    this.session = null;
  }

  send(message) { this.worker.postMessage(message); }

  // Idle: run what came in.
  drain() {
    let m;
    while ((m = receiveMessageOnPort(this.inbox))) this.handle(m.message);
  }

  handle(message) {
    if (message.k === "reply") {
      this.replies.set(message.id, message);
      return;
    }
    if (message.k === "quit") {
      log("quit");
      process.exit(0);
    }
    if (message.k !== "call") return;
    this.running.push(message.id);
    let reply;
    try {
      const op = Ops[message.op] || TestOps[message.op];
      if (!op) throw new Error("unknown operation " + message.op);
      const v = op.call(this.session, message);
      reply = { k: "reply", id: message.id, v: v === undefined ? null : v };
    } catch (e) {
      reply = { k: "reply", id: message.id, err: String(e && e.message || e) };
    } finally {
      this.running.pop();
    }
    this.send(reply);
  }

  // A script call of the page, answered before it returns.
  call(name, args, chain) {
    const id = this.nextId++;
    const within = this.running.length ? this.running[this.running.length - 1] : 0;
    this.send({ k: "call", id, name, args, chain, in: within });
    const started = Date.now();
    for (;;) {
      const reply = this.replies.get(id);
      if (reply) {
        this.replies.delete(id);
        return reply;
      }
      const seen = Atomics.load(this.counter, 0);
      const m = receiveMessageOnPort(this.inbox);
      if (m) {
        this.handle(m.message);
        continue;
      }
      if (Date.now() - started > kReplyBoundMs) return { err: "no answer to " + name };
      Atomics.wait(this.counter, 0, seen, 1000);
    }
  }
}

const channel = new Channel();
channel.session = new Session(channel, log);
log("dom engine for port " + port);
