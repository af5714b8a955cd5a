// The socket to memory.dll, owned by a worker thread so that the main
// thread (the page's) can block in a script call: every message that comes
// in is put into the inbox port and the shared counter is bumped, which
// wakes a main thread waiting in Atomics.wait; a main thread that is idle
// gets a nudge to read the inbox. Messages from the main thread are framed
// and written out. Frames: a 32-bit little-endian length, then UTF-8 JSON.
"use strict";
const net = require("net");
const { workerData, parentPort } = require("worker_threads");

const counter = new Int32Array(workerData.counter);
const inbox = workerData.inbox;

// Nothing of the page may outlive the native side: when the connection ends,
// or the hang bound passes, the whole process ends, whatever the page's
// thread is doing.
function end() { process.kill(process.pid, "SIGKILL"); }
setTimeout(end, workerData.maxSeconds * 1000).unref();

const socket = net.connect(workerData.port, "127.0.0.1");
socket.setNoDelay(true);
socket.on("close", end);
socket.on("error", end);

function write(message) {
  const body = Buffer.from(JSON.stringify(message), "utf8");
  const head = Buffer.alloc(4);
  head.writeUInt32LE(body.length, 0);
  socket.write(Buffer.concat([head, body]));
}

socket.on("connect", () => write({ k: "hello", pid: process.pid }));

let pending = [];
let pendingBytes = 0;
socket.on("data", chunk => {
  pending.push(chunk);
  pendingBytes += chunk.length;
  let buffer = pending.length === 1 ? pending[0] : Buffer.concat(pending, pendingBytes);
  let at = 0;
  while (buffer.length - at >= 4) {
    const n = buffer.readUInt32LE(at);
    if (buffer.length - at - 4 < n) break;
    const message = JSON.parse(buffer.toString("utf8", at + 4, at + 4 + n));
    at += 4 + n;
    inbox.postMessage(message);
    Atomics.add(counter, 0, 1);
    Atomics.notify(counter, 0);
    parentPort.postMessage(0);
  }
  const rest = buffer.subarray(at);
  pending = rest.length ? [rest] : [];
  pendingBytes = rest.length;
});

parentPort.on("message", write);
