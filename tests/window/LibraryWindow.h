// The library window end to end, for the tests of the page and its native
// side: the engine runs through host.dll's engine table in this process on
// the demonstration library (testbed/DemoLibrary: four item playlists, one
// with a Japanese name, one with a very long one); the UI side runs through
// host.dll's UI table in a child process (the page process) whose page
// window holds the caller's document, into which host frames the library
// page; the page's own files, as archive 282 serves them, run on jsdom (the
// DOM stand-in memory.dll beside this test).
//
// Use: derive from LibraryWindow (its SetUp opens the window and waits until
// the page shows every playlist), then
//   Click("#playlists li[data-number='12']")       a user's click on the page
//   Dispatch("#seek", "change", 50)                any DOM event; the value is set first
//   Dispatch("#items", "drop", {}, {{"paths", {"D:\\a.mp4"}}})   a drop with its data
//   Text(sel), Attr(sel, name), Prop(sel, name), Count(sel), Probe("return ...")
//                                                  what the page shows
//   ScriptCalls()                                   the script calls the page made
//   Until([&] { return ...; })                      waits (a hang bound only)
//   shared(), Numbers(), library()                  the store, the engine, the files
//   Pick({{"steps", ...}}), Picked()                  the scripted file dialog the page's
//                                                  picks open (testbed/PickScript.h), and
//                                                  what it was told
// A fixture that sets players_ in its constructor plays the items in the
// stand-in player, which records what the engine tells it in log_.
// Every request runs on the page's thread and returns once the script calls
// it caused were answered; what the engine does in turn arrives later, so
// wait for it with Until. TearDown fails a test whose page saw a fault (a
// page function called in a document that does not define it or before it
// loaded, an undeclared call, a page error). Tests of this fixture run in
// the CTest entry that holds the prefix library (PREFIX_LIBRARY).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoLibrary.h"
#include "EngineFixture.h"
#include "SharedOpener.h"
#include "StandInCaller.h"

class LibraryWindow : public EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A request to the page (its frame); the reply's answer, or a failure.
    nlohmann::json Request(nlohmann::json request);
    bool Dispatch(const std::string& selector, const std::string& type, nlohmann::json value = nullptr,
                  nlohmann::json data = nullptr, nlohmann::json init = nlohmann::json::object());
    bool Click(const std::string& selector) { return Dispatch(selector, "click"); }
    std::string Text(const std::string& selector);
    std::string Attr(const std::string& selector, const std::string& name);
    std::string Prop(const std::string& selector, const std::string& name);
    int Count(const std::string& selector);
    nlohmann::json Probe(const std::string& body);
    // Counters of the stand-in in the page process: threadViolations,
    // watchedCalls (page functions called while the page process held the
    // store lock), elements, values, images.
    nlohmann::json NativeCounts();
    // Those page calls counted from 0 again: a job of the manager's thread
    // holds the lock while the page thread calls the page, which the count
    // cannot tell from a hazard, so a test starts it again once jobs ended.
    void WatchAgain();
    // How often the page made each script call since the last clear, by
    // name (an object); `clear` starts counting again.
    nlohmann::json ScriptCalls(bool clear = false);


    // The file dialogs the page's picks open from now on (PickScript.h:
    // {"folder": ..., "steps": [...]}), and what they were told since.
    void Pick(nlohmann::json script);
    nlohmann::json Picked();

    // The last item the engine's report of the playing item named to the
    // page (the UI side then marks it alone and scrolls to it). A page row
    // that shows it current may come first, from the view's refresh: a
    // test that clicks or scrolls waits for the report, or it undoes them.
    int32_t ReportedItem();

    // Waits until `done` holds; a hang bound only.
    bool Until(const std::function<bool()>& done);
    EngineSharedBlock* shared() { return opener_.shared(); }
    std::vector<int32_t> Numbers();
    // The playlist numbers of the playlist-list file, once the engine's
    // timer round saved it ({-1} when it cannot be read).
    std::vector<int32_t> ListFile();
    const tb::DemoLibrary& library() const { return library_; }
    static std::string Utf8(const std::wstring& text);
    // Writes a serialized document for its picture: to the file the
    // environment `variable` names, else to `file` in the build folder.
    static bool SaveDocument(const std::string& html, const wchar_t* variable, const wchar_t* file);
    // The selector of the row of playlist `number`.
    static std::string Row(int32_t number) { return "#playlists li[data-number='" + std::to_string(number) + "']"; }

    // Set by a fixture whose items play in the stand-in player (through the
    // real launcher, installed for the engine), which logs what it is told.
    bool players_ = false;
    // Set likewise: the library gets a playlist of this many items, last in
    // the list, and the instance a thumbnail folder with the previews of its
    // online videos (tb::AddLongPlaylist).
    int longList_ = 0;
    // Adds to the demonstration's library before the engine opens it (its
    // playlists go into library_.numbers and names).
    virtual void PrepareLibrary() {}

    PrefixLibrary prefixLibrary_;  // emptied before and after: the playlist files live there
    tb::DemoLibrary library_;
    tb::HostLibrary host_;
    cSrcHost* engine_ = nullptr;
    tb::SharedOpener opener_;
    ts::TempDir logs_;
    ts::TempDir thumbs_;  // the thumbnail folder of a long list's online videos
    UniqueHandle child_;
    HWND replyWindow_ = nullptr;
    std::string reply_;

private:
    static LRESULT CALLBACK ReplyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// The page process's request and reply (WM_COPYDATA dwData).
constexpr ULONG_PTR kWindowRequest = 0x4F52;
constexpr ULONG_PTR kWindowReply = 0x4F53;
