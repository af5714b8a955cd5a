// Values between memory.dll and the page. On the wire a value is a small
// tagged object: {t:"u"} undefined, {t:"n"} null, {t:"b",v}, {t:"i",v} a
// 32-bit integer, {t:"f",v} a number, {t:"s",v,u} a text (u: 0 plain,
// 1 error, 2 symbol), {t:"a",v:[...]}, {t:"m",w,h,px} an image (BGRA rows,
// base64). In the page an image is an EngineImage, whose text is a PNG data
// URL, so a page may use it wherever a browser takes an image address.
"use strict";
const zlib = require("zlib");

class EngineImage {
  constructor(width, height, bgra) {
    this.width = width;
    this.height = height;
    this.bgra = bgra;
    this.url_ = null;
  }
  get url() {
    if (!this.url_) this.url_ = "data:image/png;base64," + encodePng(this.width, this.height, this.bgra).toString("base64");
    return this.url_;
  }
  toString() { return this.url; }
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
  return Buffer.concat([head, data, crc]);
}

// An opaque RGB PNG of BGRA rows (the engine's images carry no alpha here).
function encodePng(width, height, bgra) {
  const raw = Buffer.alloc(height * (1 + width * 3));
  for (let y = 0; y < height; ++y) {
    const row = y * (1 + width * 3);
    raw[row] = 0;
    for (let x = 0; x < width; ++x) {
      const s = (y * width + x) * 4, d = row + 1 + x * 3;
      raw[d] = bgra[s + 2];
      raw[d + 1] = bgra[s + 1];
      raw[d + 2] = bgra[s];
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;   // bits per sample
  header[9] = 2;   // RGB
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk("IHDR", header), chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

// A wire value as the page sees it. `Array` is the page window's own, so
// Array.isArray and instanceof hold in the page.
function decode(value, pageArray) {
  if (!value) return undefined;
  switch (value.t) {
    case "n": return null;
    case "b": return !!value.v;
    case "i":
    case "f": return Number(value.v);
    case "s": return String(value.v);
    case "a": {
      const out = pageArray ? new pageArray() : [];
      for (const item of value.v) out.push(decode(item, pageArray));
      return out;
    }
    case "m": return new EngineImage(value.w, value.h, Buffer.from(value.px, "base64"));
    default: return undefined;
  }
}

const kIntMax = 2147483647, kIntMin = -2147483648;

// A page value on the wire. Numbers that are whole and fit 32 bits are
// integers, as the UI engine's own values are.
function encode(value) {
  if (value === undefined) return { t: "u" };
  if (value === null) return { t: "n" };
  switch (typeof value) {
    case "boolean": return { t: "b", v: value };
    case "number":
      return Number.isInteger(value) && value >= kIntMin && value <= kIntMax ? { t: "i", v: value } : { t: "f", v: value };
    case "string": return { t: "s", v: value, u: 0 };
    default: break;
  }
  if (Array.isArray(value)) return { t: "a", v: Array.prototype.map.call(value, encode) };
  if (value instanceof EngineImage) return { t: "m", w: value.width, h: value.height, px: Buffer.from(value.bgra).toString("base64") };
  return { t: "s", v: String(value), u: 0 };
}

module.exports = { EngineImage, encodePng, decode, encode };
