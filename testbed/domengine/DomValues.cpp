// Values between the API table's records and node's wire form
// (node/dom-values.js): the records are the shared stand-in values.
#include <cstring>

#include "DomEngine.h"

namespace dom {

namespace {

// A character's position is its six-bit value, which both directions below rely on.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string Base64(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes count as zero and their characters become '='. The single byte 0x4D gives
        // n = 0x4D0000, the digits 19 and 16, and so "TQ==".
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

std::vector<uint8_t> Unbase64(const std::string& text) {
    std::vector<uint8_t> out;
    uint32_t n = 0;
    int bits = 0;
    for (char c : text) {
        // strchr would find the alphabet's terminator for a zero character and yield 64, hence the
        // check. Characters outside the alphabet, '=' among them, are skipped.
        const char* at = c ? strchr(kAlphabet, c) : nullptr;
        if (!at) continue;
        // Old bits may run off the top of n, since only the lowest `bits` are still needed. "TQ=="
        // gives 12 bits: one byte, 0x4D, is written and the 4 left over are dropped.
        n = n << 6 | static_cast<uint32_t>(at - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(n >> bits & 0xFF));
        }
    }
    return out;
}

Json ToWire(const UIValue* value) {
    // Held while array items are converted by recursion, so the lock must be one its holder can
    // take again; FromWire's array branch relies on the same.
    mem::Guard g;
    const mem::ValueRecord& r = mem::Rec(value);
    switch (r.type) {
    case kUINull: return {{"t", "n"}};
    case kUIBool: return {{"t", "b"}, {"v", r.i != 0}};
    case kUIInt: return {{"t", "i"}, {"v", static_cast<int32_t>(r.i)}};
    case kUIFloat: return {{"t", "f"}, {"v", r.f}};
    case kUIString:
        return {{"t", "s"}, {"v", r.p ? mem::Narrow(r.p->text) : std::string()}, {"u", r.units}};
    case kUIArray: {
        Json items = Json::array();
        if (r.p)
            for (const UIValue& item : r.p->items) items.push_back(ToWire(&item));
        return {{"t", "a"}, {"v", items}};
    }
    case kUIImageValue:
        if (r.image) return {{"t", "m"}, {"w", r.image->width}, {"h", r.image->height}, {"px", Base64(r.image->pixels)}};
        // An image record without an image goes out as "u", like the types not listed here.
        return {{"t", "u"}};
    default: return {{"t", "u"}};
    }
}

void FromWire(const Json& wire, UIValue* out) {
    // Clearing first means `out` must already be initialized, as the array branch does for its
    // items. A wire value that is no object, or has an unknown "t", leaves it cleared.
    mem::ValueClear(out);
    const std::string t = wire.is_object() ? wire.value("t", "u") : "u";
    mem::ValueRecord& r = mem::Rec(out);
    if (t == "n") {
        r.type = kUINull;
    } else if (t == "b") {
        r.type = kUIBool;
        r.i = wire.value("v", false) ? 1 : 0;
    } else if (t == "i") {
        r.type = kUIInt;
        r.i = wire.value("v", 0);
    } else if (t == "f") {
        r.type = kUIFloat;
        r.f = wire.value("v", 0.0);
    } else if (t == "s") {
        const std::wstring text = mem::Widen(wire.value("v", std::string()));
        mem::ValueSetString(out, text.c_str(), static_cast<uint32_t>(text.size()), wire.value("u", 0u));
    } else if (t == "a") {
        mem::Guard g;
        r.type = kUIArray;
        r.units = 0;
        r.p = new mem::Payload;
        ++mem::Count().payloads;
        for (const Json& item : wire.value("v", Json::array())) {
            UIValue v;
            mem::ValueInit(&v);
            FromWire(item, &v);
            // The item is not cleared after the push: what it holds now belongs to the array's
            // payload.
            r.p->items.push_back(v);
        }
    } else if (t == "m") {
        auto* image = new mem::Image;
        image->width = wire.value("w", 0u);
        image->height = wire.value("h", 0u);
        // The pixels are decoded before the lock is taken, so it covers only the count and the
        // record.
        image->pixels = Unbase64(wire.value("px", std::string()));
        mem::Guard g;
        ++mem::Count().images;
        r.type = kUIImageValue;
        r.image = image;
    }
}

}  // namespace dom
