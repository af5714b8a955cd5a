/*
 * Turns a decoded log record into one readable line. DescribeRecord asks SourceName for the writer
 * and EventMeaning for the event, may replace the meaning when the record carries text, and then
 * lays out the columns. The functions keep no state, and unknown values give a fallback name or an
 * empty meaning instead of an error.
 */
#include "EventNames.h"

#include <cstdio>

namespace tb {

std::string SourceName(int tag) {
    switch (tag) {
    case 0: return "overlay";
    case 10: return "playlist manager";
    case 13: return "engine";
    case 14: return "desktop window";
    case 15: return "layer";
    case 17: return "UI host";
    case 21: return "store";
    case 22: return "library";
    case 24: return "thumbnails";
    case 28: return "child line";
    case 61: return "stand-in player";
    default: return "tag " + std::to_string(tag);
    }
}

std::string EventMeaning(int tag, int code) {
    // Tag 61 has a code table of its own and returns from it, so its low numbers do not reach the
    // shared table below.
    if (tag == 61) {
        switch (code) {
        case 1: return "player started";
        case 2: return "player window up";
        case 3: return "player saw its stop request";
        case 4: return "player got WM_QUIT";
        case 5: return "player leaving";
        case 6: return "player found no block";
        case 7: return "player failed";
        case 8: return "player finished its item";
        // Codes from 100 up count as commands; the other unlisted ones, such as 9 to 99, stay
        // without a meaning.
        default: return code >= 100 ? "player got a command" : "";
        }
    }
    switch (code) {
    case 27: return "constructed";
    case 30: return "destroyed";
    case 31: return "destroy begins";
    case 32: return "destroy done";
    case 37: return "message loop entered";
    case 38: return "message loop left";
    case 45: return "thread started";
    case 46: return "thread ended";
    case 55: return "start";
    case 56: return "started";
    case 57: return "stop";
    case 67: return "child started";
    case 68: return "child stop begins";
    case 69: return "child stopped";
    case 70: return "child terminated";
    case 167: return "layer for an item";
    case 168: return "layer without an item";
    case 169: return "layer from the saved view";
    case 170: return "layer block not mapped";
    case 171: return "message overlay ready";
    case 172: return "player window reported";
    case 173: return "player finished";
    case 174: return "player failed";
    case 184: return "player gone before it reported";
    case 318: return "retired layers destroyed: begin";
    case 319: return "retired layers destroyed: end";
    // Unlike the other codes here, 329 and 330 have a meaning only under tag 15.
    case 329: return tag == 15 ? "message overlay stopping" : "";
    case 330: return tag == 15 ? "loading overlay stopping" : "";
    default: return "";
    }
}

std::string DescribeRecord(const LogRecord& r) {
    char line[512];
    std::string meaning = EventMeaning(r.tag, r.code);
    // A child's command line and its token's fields go under its starter's tag.
    if (r.hasText && r.tag == 15 && (r.code == 329 || r.code == 330 || r.code == 6))
        meaning = r.code == 6 ? "child token fields" : "child command line";
    // The widths are minimums, so a longer name shifts the later columns, while the whole line is
    // cut at 511 characters. An elapsed value of 0 prints +0s and -1 prints nothing.
    snprintf(line, sizeof line, "%-16s %4d %-30s%s%s%s", SourceName(r.tag).c_str(), r.code, meaning.c_str(),
             r.elapsed >= 0 ? (" +" + std::to_string(r.elapsed) + "s").c_str() : "", r.hasText ? "  " : "",
             r.hasText ? r.text.c_str() : "");
    return line;
}

}  // namespace tb
