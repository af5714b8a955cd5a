#include "PickScript.h"

#include "HostHooks.h"
#include "Utf8Text.h"

namespace tb {

namespace {

using nlohmann::json;
using tb::Utf8;
using tb::Wide;

picker::iPickerDialog* ORVN_CALL MakeDialog() { return fake::Create().release(); }

void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

}  // namespace

PickScript::~PickScript() {
    if (host_) UsePickerDialogs(host_, nullptr);
    fake::Use(nullptr);
}

bool PickScript::Install(HMODULE host) {
    if (!UsePickerDialogs(host, &MakeDialog)) return false;
    host_ = host;
    fake::Use(&script_);
    return true;
}

std::string PickScript::Set(const json& script) {
    if (!script.is_object() || !script.value("steps", json()).is_array()) return "a script has its steps";
    std::vector<fake::Step> steps;
    for (const json& s : script["steps"]) {
        if (!s.is_object() || s.size() != 1) return "a step has one kind: " + s.dump();
        if (s.contains("select") && s["select"].is_array()) {
            std::vector<picker::SelectedItem> items;
            for (const json& p : s["select"]) items.push_back(fake::Path(Wide(p.get<std::string>())));
            steps.push_back(fake::Select(std::move(items)));
        } else if (s.contains("filter") && s["filter"].is_number_integer()) {
            steps.push_back(fake::ChooseFilter(s["filter"].get<UINT>()));
        } else if (s.contains("change")) {
            steps.push_back(fake::SelectionChange());
        } else if (s.contains("click") && s["click"].is_number_integer()) {
            steps.push_back(fake::Click(s["click"].get<DWORD>()));
        } else if (s.contains("ok")) {
            steps.push_back(fake::Ok());
        } else if (s.contains("page") && s["page"].is_object()) {
            const json request = s["page"];
            steps.push_back(fake::Run([this, request] { answers_.push_back(page_(request)); }));
        } else if (s.contains("pump")) {
            steps.push_back(fake::Run(&Pump));
        } else {
            return "unknown step " + s.dump();
        }
    }
    script_ = fake::Script();
    script_.folderPath = Wide(script.value("folder", std::string()));
    script_.steps = std::move(steps);
    answers_ = json::array();
    return std::string();
}

json PickScript::Report() const {
    json states = json::array();
    for (CDCONTROLSTATEF s : script_.states) states.push_back(static_cast<int>(s));
    return {{"created", script_.created},
            {"shown", script_.shown},
            {"shownOver", static_cast<int64_t>(reinterpret_cast<uintptr_t>(script_.shownOver))},
            {"options", static_cast<int64_t>(script_.options)},
            {"title", Utf8(script_.title)},
            {"folder", Utf8(script_.folder)},
            {"buttonCaption", Utf8(script_.buttonCaption)},
            {"states", states},
            {"closes", script_.closes},
            {"closedWith", static_cast<int64_t>(script_.closedWith)},
            {"answers", answers_}};
}

}  // namespace tb
