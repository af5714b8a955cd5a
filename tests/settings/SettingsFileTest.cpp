/*
 * Checks how settings are loaded from a data folder, read into a SettingsValues, and written back.
 * The usual order is Load, ReadSettings, WriteSettings and then Save; WriteSettings changes the
 * document in memory, and Save puts it on disk. The tests prepare the file as raw bytes or save it
 * first, then look at the values or at the file. Further cases cover defaults, limits on values,
 * and saves that must fail.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "FileBytes.h"
#include "FixedTexts.h"
#include "TestSupport.h"
#include "cSettingsFile.h"

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    std::wstring SettingsPath() const { return dir.File(fixed::kSettingsFileName); }
    // Loads into the fixture's own object, so a later WriteSettings and Save in the same test act
    // on the document loaded here.
    SettingsValues LoadAndRead() {
        settings.Load(dir.path().c_str());
        SettingsValues v;
        settings.ReadSettings(&v);
        return v;
    }
    // Members are destroyed in reverse order, so settings goes before the folder it was loaded
    // from.
    ts::TempDir dir;
    cSettingsFile settings;
};

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndSaveWritesAllFourKeys) {
    const SettingsValues v = LoadAndRead();
    EXPECT_EQ(v.currentPlaylist, 0);
    EXPECT_EQ(v.volume, 10000);
    EXPECT_EQ(v.viewOption, 1);
    EXPECT_EQ(v.lastFolder, DefaultPickerFolder());

    settings.WriteSettings(v);
    ASSERT_EQ(settings.Save(), res::kOk);
    // A second object loads from disk, so the keys must really be in the file. The null default
    // makes a missing key show as null.
    cSettingsFile again;
    again.Load(dir.path().c_str());
    for (const wchar_t* key :
         {fixed::kKeyCurrentPlaylist, fixed::kKeyLastFolder, fixed::kKeyVolume, fixed::kKeyViewOption})
        EXPECT_NE(again.document()->GetValue(fixed::kSettingsSection, key, nullptr), nullptr) << key;
}

TEST_F(SettingsFileTest, FileWithoutSectionSGivesDefaults) {
    // The keys are present, but under another section, and must not be picked up.
    st::WriteFileBytes(SettingsPath(), "[Other]\nCurrentPlaylist = 7\nVolume = 5\nViewOption = 3\n");
    const SettingsValues v = LoadAndRead();
    EXPECT_EQ(v.currentPlaylist, 0);
    EXPECT_EQ(v.volume, 10000);
    EXPECT_EQ(v.viewOption, 1);
    EXPECT_EQ(v.lastFolder, DefaultPickerFolder());
}

TEST_F(SettingsFileTest, ValuesRoundTripThroughTheFile) {
    settings.Load(dir.path().c_str());
    SettingsValues v;
    v.currentPlaylist = -1;
    v.lastFolder = L"C:\\Vid\u00e9os\\\u65e5\u672c";
    // Lies in the range that is kept on reading; a value such as 99999 would come back as 10000.
    v.volume = 100250;
    v.viewOption = 4;
    settings.WriteSettings(v);
    ASSERT_EQ(settings.Save(), res::kOk);

    cSettingsFile again;
    again.Load(dir.path().c_str());
    SettingsValues back;
    again.ReadSettings(&back);
    EXPECT_EQ(back.currentPlaylist, -1);
    EXPECT_EQ(back.lastFolder, v.lastFolder);
    EXPECT_EQ(back.volume, 100250);
    EXPECT_EQ(back.viewOption, 4);
    // Looks at the raw bytes as well, which pins the spelling of the line in the file.
    EXPECT_NE(st::ReadFileBytes(SettingsPath()).find("Volume = 100250"), std::string::npos);
}

TEST_F(SettingsFileTest, LongPickerFolderIsCut) {
    st::WriteFileBytes(SettingsPath(), "[S]\nLastFolder = " + std::string(40000, 'f') + "\n");
    const SettingsValues v = LoadAndRead();
    // An overlong folder is shortened to 32766 characters, not replaced by the default folder.
    EXPECT_EQ(v.lastFolder, std::wstring(32766, L'f'));
}

TEST_F(SettingsFileTest, SaveReplacesTheOldFileAndLeavesNoTemporary) {
    st::WriteFileBytes(SettingsPath(), "[S]\nViewOption = 2\n" + std::string(5000, ';') + "\n");
    SettingsValues v = LoadAndRead();
    v.viewOption = 9;
    settings.WriteSettings(v);
    ASSERT_EQ(settings.Save(), res::kOk);
    // Loads the file again, so the value comes from disk and not from the earlier document.
    EXPECT_EQ(LoadAndRead().viewOption, 9);
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((dir.path() + L"\\*.tmp").c_str(), &fd);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST_F(SettingsFileTest, FailedSaveKeepsThePreviousFile) {
    st::WriteFileBytes(SettingsPath(), "[S]\nViewOption = 2\n");
    SettingsValues v = LoadAndRead();
    v.viewOption = 9;
    settings.WriteSettings(v);
    // Share mode 0 refuses other opens while the handle is held, which makes Save fail. The handle
    // is closed before the file is read back, as the lock would block that too.
    HANDLE lock = CreateFileW(SettingsPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(res::Failed(settings.Save()));
    CloseHandle(lock);
    EXPECT_EQ(st::ReadFileBytes(SettingsPath()), "[S]\nViewOption = 2\n");
}

TEST_F(SettingsFileTest, DataFolderTooLongForTheNameLoadsNothingAndSaveFails) {
    // The folder comes to 259 characters whatever the length of the temporary path, as long as
    // that is under 258: path + 1 + (258 - path). No room is left for a file name within MAX_PATH.
    const std::wstring longFolder = dir.path() + L"\\" + std::wstring(258 - dir.path().size(), L'x');
    settings.Load(longFolder.c_str());
    EXPECT_TRUE(settings.path().empty());
    EXPECT_TRUE(res::Failed(settings.Save()));
}

TEST_F(SettingsFileTest, NoDocumentReadsZeroesAndWritesNothing) {
    // Without a Load the passed default is not used and the answer is 0. Save reports success with
    // nothing to write, unlike after a Load whose path was too long.
    EXPECT_EQ(settings.GetIntSetting(fixed::kKeyVolume, 10000), 0);
    settings.WriteSettings(SettingsValues{});
    EXPECT_EQ(settings.Save(), res::kOk);
    EXPECT_EQ(GetFileAttributesW(SettingsPath().c_str()), INVALID_FILE_ATTRIBUTES);
}

struct IntCase {
    const char* value;  // null: the key is absent
    int32_t expected;
};

class GetIntSettingTest : public SettingsFileTest, public ::testing::WithParamInterface<IntCase> {};

// Text without leading digits gives 0, not the default, which is kept for an absent or empty
// value. 4294967295 does not fit int32_t and comes out as -1, the same as "-1".
TEST_P(GetIntSettingTest, ParsesLikeWcstoul) {
    const IntCase& c = GetParam();
    // A null value cannot be appended to a string, so that case writes a file with a different
    // key.
    st::WriteFileBytes(SettingsPath(), c.value ? std::string("[S]\nK = ") + c.value + "\n" : "[S]\nOther = 1\n");
    settings.Load(dir.path().c_str());
    EXPECT_EQ(settings.GetIntSetting(L"K", 77), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, GetIntSettingTest,
                         ::testing::Values(IntCase{"12", 12}, IntCase{"-1", -1}, IntCase{"abc", 0},
                                           IntCase{"12x", 12}, IntCase{"4294967295", -1}, IntCase{"", 77},
                                           IntCase{nullptr, 77}));

TEST_F(SettingsFileTest, NullKeyGivesTheDefault) {
    // The folder holds no settings file here, but after Load the default is honoured.
    settings.Load(dir.path().c_str());
    EXPECT_EQ(settings.GetIntSetting(nullptr, 5), 5);
}

struct VolumeCase {
    int32_t stored, read;
};

class VolumeSettingTest : public SettingsFileTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeSettingTest, OnlyVolumesTheEngineUsesAreKept) {
    st::WriteFileBytes(SettingsPath(), "[S]\nVolume = " + std::to_string(GetParam().stored) + "\n");
    EXPECT_EQ(LoadAndRead().volume, GetParam().read);
}

// The cases sit on both sides of the edges of two kept ranges, 0 to 10000 and 100000 to 110000. A
// value outside them, such as 10001 or 99999, reads as 10000.
INSTANTIATE_TEST_SUITE_P(Values, VolumeSettingTest,
                         ::testing::Values(VolumeCase{0, 0}, VolumeCase{4321, 4321}, VolumeCase{10000, 10000},
                                           VolumeCase{10001, 10000}, VolumeCase{-1, 10000},
                                           VolumeCase{99999, 10000}, VolumeCase{100000, 100000},
                                           VolumeCase{110000, 110000}, VolumeCase{110001, 10000}));

}  // namespace
