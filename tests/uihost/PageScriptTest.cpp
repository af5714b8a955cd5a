// The library page as archive 282 serves it, held to the native side: its
// bridge declares exactly the script calls the native dispatchers answer,
// every call the page makes is declared with the count it passes, and it
// defines every page function the native side calls.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "ScriptCallTable.h"
#include "UIHostFixture.h"

namespace {

class PageScript : public UIHostFixture {
protected:
    std::string File(const wchar_t* name) {
        uint32_t size = 0;
        void* data = uihost::GetPageResource(ui_, &size, name);
        std::string text = data ? std::string(static_cast<char*>(data), size) : std::string();
        uihost::FreePageResource(data);
        return text;
    }
    // The page's own scripts, every one library.html loads but the bridge,
    // one after another.
    std::string PageScripts() {
        const std::string html = File(L"library.html");
        std::string all;
        int scripts = 0;
        const std::regex tag("<script src=\"([^\"]+)\"");
        for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1];
            if (name == "bridge.js") continue;
            const std::string text = File(std::wstring(name.begin(), name.end()).c_str());
            EXPECT_FALSE(text.empty()) << name;
            all += text + "\n";
            ++scripts;
        }
        EXPECT_GE(scripts, 1);
        return all;
    }
};

// The argument count of a call whose "(" is at `open`: top-level commas.
int ArgumentCount(const std::string& s, size_t open) {
    int depth = 0, commas = 0;
    // Tells f() from f(x), as neither has a comma. For ("A", g(1,2), [3,4]) only the two commas at
    // depth 1 count, so the answer is 3.
    bool any = false;
    for (size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        // A quoted string is skipped as a whole, so brackets and commas inside it do not count.
        if (c == '"' || c == '\'') {
            const size_t end = s.find(c, i + 1);
            if (end == std::string::npos) return -1;
            i = end;
            any = true;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) return any ? commas + 1 : 0;
        } else if (c == ',' && depth == 1) ++commas;
        else if (!isspace(static_cast<unsigned char>(c)) && depth >= 1) any = true;
    }
    return -1;
}

TEST_F(PageScript, TheBridgeDeclaresExactlyTheNativeScriptCalls) {
    CreateAndBuild();
    const std::string bridge = File(L"bridge.js");
    ASSERT_FALSE(bridge.empty());
    std::map<std::string, int> declared;
    const std::regex row("\"(\\w+)\":\\s*(\\d+)");
    for (auto it = std::sregex_iterator(bridge.begin(), bridge.end(), row); it != std::sregex_iterator(); ++it)
        declared[(*it)[1]] = std::stoi((*it)[2]);
    std::map<std::string, int> native;
    for (const ScriptCallName& c : scriptcalls::kHostCalls) native[c.name] = static_cast<int>(c.argc);
    for (const ScriptCallName& c : scriptcalls::kManagerCalls) native[c.name] = static_cast<int>(c.argc);
    // A name in both tables would take one entry here and lower the count.
    EXPECT_EQ(native.size(), 48u);
    // Comparing whole maps catches a missing name, an extra one and a different count.
    EXPECT_EQ(declared, native);
}

TEST_F(PageScript, EveryCallThePageMakesIsDeclaredWithItsCount) {
    CreateAndBuild();
    const std::string script = PageScripts();
    ASSERT_FALSE(script.empty());
    std::map<std::string, int> native;
    for (const ScriptCallName& c : scriptcalls::kHostCalls) native[c.name] = static_cast<int>(c.argc);
    for (const ScriptCallName& c : scriptcalls::kManagerCalls) native[c.name] = static_cast<int>(c.argc);
    const std::string marker = "Bridge.call(";
    int calls = 0;
    for (size_t at = script.find(marker); at != std::string::npos; at = script.find(marker, at + 1)) {
        const size_t open = at + marker.size() - 1;
        const size_t q = script.find('"', open);
        ASSERT_EQ(q, open + 1) << "a script call by a literal name at " << at;
        const std::string name = script.substr(q + 1, script.find('"', q + 1) - q - 1);
        ASSERT_TRUE(native.count(name)) << name;
        EXPECT_EQ(ArgumentCount(script, open) - 1, native[name]) << name;
        ++calls;
    }
    EXPECT_GE(calls, 20);
    EXPECT_EQ(script.find("orvnHost"), std::string::npos) << "only the bridge meets the host object";
}

// The bridge's table of page functions: name and argument count of each,
// exactly the native side's; the page defines each, and none of the
// caller's document.
TEST_F(PageScript, TheBridgeDeclaresExactlyThePageFunctionsTheNativeSideCalls) {
    CreateAndBuild();
    const std::string bridge = File(L"bridge.js");
    const std::string script = PageScripts();
    std::map<std::string, int> declared;
    const std::regex row("(nc_\\w+):\\s*\\{\\s*args:\\s*(\\d+)");
    for (auto it = std::sregex_iterator(bridge.begin(), bridge.end(), row); it != std::sregex_iterator(); ++it)
        declared[(*it)[1]] = std::stoi((*it)[2]);
    std::map<std::string, int> native;
    for (const page::PageFunction& f : page::kPageFunctions) native[f.name] = static_cast<int>(f.args);
    EXPECT_EQ(declared, native);
    for (const page::PageFunction& f : page::kPageFunctions) {
        const std::string head = std::string("function ") + f.name + "(";
        const size_t at = script.find(head);
        ASSERT_NE(at, std::string::npos) << f.name;
        // Its parameters, as many as the table says.
        const size_t open = at + head.size() - 1;
        EXPECT_EQ(ArgumentCount(script, open), static_cast<int>(f.args)) << f.name;
    }
    for (const page::PageFunction& f : page::kCallerFunctions)
        EXPECT_EQ(script.find(std::string("function ") + f.name + "("), std::string::npos)
            << f.name << " belongs to the caller's document";
}

// A menu row without a value text carries a symbol whose name the page
// knows from its bridge: the same as the native side's.
TEST_F(PageScript, TheBridgeNamesTheMenusPlaceholderAsTheNativeSideDoes) {
    CreateAndBuild();
    const std::string bridge = File(L"bridge.js");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bridge, m, std::regex("var MenuNoValue = \"([^\"]*)\";")));
    const std::string name = m[1].str();
    EXPECT_EQ(std::wstring(name.begin(), name.end()), page::kMenuNoValue);
}

}  // namespace
