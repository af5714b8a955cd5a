// The scripted file dialog (FakePickerDialog.h) for a process of the test bed
// whose host.dll has the picker hook (HostHooks.h), driven by JSON: a test
// or the demonstration says what the next dialogs do, and reads what they
// were told. A script:
//   {"folder": "C:\\shown", "steps": [step, ...]}
// where a step is one of
//   {"select": ["C:\\a", ...]}   the selection (paths, UTF-8)
//   {"filter": 4}                the chosen file type, 1-based
//   {"change": true}             a selection change
//   {"click": 601}               a click on a control (601: "Add")
//   {"ok": true}                 the dialog's own OK
//   {"page": request}            a request to the page, from inside the
//                                dialog's modal show (a user's action on
//                                the page meanwhile); its answer is kept
//   {"pump": true}               the thread's waiting messages dispatched,
//                                as the dialog's modal loop would
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "FakePickerDialog.h"

namespace tb {

class PickScript {
public:
    using PageRequest = std::function<nlohmann::json(const nlohmann::json&)>;

    // `page` answers the page steps, on the dialog's (the page's) thread.
    explicit PickScript(PageRequest page) : page_(std::move(page)) {}
    ~PickScript();
    PickScript(const PickScript&) = delete;
    PickScript& operator=(const PickScript&) = delete;

    // Puts the scripted dialog behind the seam of `host`; false when `host`
    // has no hook (host.dll itself).
    bool Install(HMODULE host);
    // Replaces the script and forgets what earlier dialogs were told; an
    // error text, empty when the script was taken.
    std::string Set(const nlohmann::json& script);
    // What the dialogs were told since Set: created, shown, shownOver
    // (window handle as a number), options, title, folder, buttonCaption,
    // states (of "Add"), closes, closedWith (HRESULT), answers (of the
    // page steps, in order).
    nlohmann::json Report() const;

private:
    PageRequest page_;
    fake::Script script_;
    nlohmann::json answers_ = nlohmann::json::array();
    HMODULE host_ = nullptr;
};

}  // namespace tb
