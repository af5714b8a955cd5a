/*
 * Parses a script into the steps that one child slot has to carry out, in the order of the lines.
 * Each line loses its comment and trailing blanks, may name a slot, and then has its command
 * matched by word. No state is kept between calls, so the same text can be parsed once for each
 * slot.
 */
#include "PlayerScript.h"

#include <cstdlib>
#include <sstream>

namespace tb {

namespace {

std::wstring Widen(const std::string& s) {
    std::wstring out;
    // unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes 0x00E9, not
    // 0xFFE9.
    for (unsigned char c : s) out.push_back(static_cast<wchar_t>(c));
    return out;
}

std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    const size_t start = rest.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : rest.substr(start);
}

}  // namespace

std::vector<PlayerStep> ParsePlayerScript(const std::string& text, int slot) {
    std::vector<PlayerStep> steps;
    std::istringstream lines(text);
    std::string line;
    bool any = false;
    while (std::getline(lines, line)) {
        // The cut applies inside text as well: title A#1 yields the title A.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        PlayerStep step;
        // For @2 wait 500 the slot becomes 2 and the next word is read as the command; a line with
        // only the slot is skipped.
        if (word.size() > 1 && word[0] == '@') {
            step.slot = atoi(word.c_str() + 1);
            if (!(in >> word)) continue;
        }
        if (word == "up") step.kind = PlayerStep::kUp;
        else if (word == "duration") { step.kind = PlayerStep::kDuration; in >> step.seconds; }
        else if (word == "title") { step.kind = PlayerStep::kTitle; step.text = Widen(Rest(in)); }
        else if (word == "kind") { step.kind = PlayerStep::kKind; in >> step.value; }
        else if (word.size() == 5 && word.compare(0, 4, "info") == 0 && word[4] >= '0' && word[4] <= '4') {
            step.kind = PlayerStep::kInfo;
            // The digit selects the field and the number after it is the content: info3 7 gives
            // value 3 and value2 7.
            step.value = word[4] - '0';
            in >> step.value2;
        }
        else if (word == "heights") { step.kind = PlayerStep::kHeights; in >> step.value >> step.value2 >> step.value3; }
        else if (word == "status") {
            std::string hex;
            in >> hex;
            step.kind = PlayerStep::kStatus;
            // strtoul accepts values with the top bit set, such as 80004005, which the cast turns
            // into a negative number.
            step.value = static_cast<int32_t>(strtoul(hex.c_str(), nullptr, 16));
            step.text = Widen(Rest(in));
        }
        else if (word == "wait") { step.kind = PlayerStep::kWait; in >> step.value; }
        else if (word == "end") step.kind = PlayerStep::kEnd;
        else if (word == "hang") step.kind = PlayerStep::kHang;
        else if (word == "die") step.kind = PlayerStep::kDie;
        else if (word == "lockdie") step.kind = PlayerStep::kLockDie;
        else if (word == "lockhang") step.kind = PlayerStep::kLockHang;
        else continue;
        // Set before the slot check: a script whose commands all belong to other slots gives an
        // empty list, and only one without a known command falls back to a plain up.
        any = true;
        if (step.slot < 0 || step.slot == slot) steps.push_back(step);
    }
    if (!any) steps.push_back(PlayerStep{});
    return steps;
}

}  // namespace tb
