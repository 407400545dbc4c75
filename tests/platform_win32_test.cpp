// SPDX-License-Identifier: MIT
// The Win32 side of the platform layer, run under Wine in CI.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "outcome_assertions.h"
#include "platform/os/clock.h"
#include "platform/os/file_manager_verb.h"
#include "platform/os/files.h"
#include "platform/os/text_encoding.h"
#include "platform/os/user_locale.h"

namespace {

// Checks the platform layer's Win32 functions against what the system itself reports: file sharing
// and replacement, the tick count, the thread's locale, the icon in the program's resources and
// the registry keys of the file-manager verb. The file tests share a fixture that makes a folder
// before each test and clears it afterwards; the locale and registry tests work on state outside
// it and put back or remove what they set. Paths are built as wide strings for the direct Win32
// calls, and U16 copies them unit by unit into the char16_t strings the platform functions take.
std::u16string U16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// A scratch folder of the test's own in the temporary folder.
class Win32FilesTest : public ::testing::Test {
protected:
    // The process id keeps test programs running at the same time apart. Tests within one program
    // reuse the same name, which relies on TearDown having removed the folder.
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"zorv-md5-test-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(folder_.c_str(), nullptr);
    }
    void TearDown() override {
        // RemoveDirectoryW removes only an empty folder, so a file that a new test leaves here
        // must be added to this list. Names the current test never made just fail to delete, which
        // is ignored.
        for (const wchar_t* name : {L"held.bin", L"sig.MD5", L"open.bin"}) ::DeleteFileW(Path(name).c_str());
        ::RemoveDirectoryW(folder_.c_str());
    }
    std::wstring Path(const wchar_t* name) const { return folder_ + L"\\" + name; }

    void Write(const std::wstring& path, const std::string& bytes) {
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A failed ASSERT returns from this helper only; the calling test records the failure and
        // carries on.
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
    }
    // Goes through the platform's own reader, so a file that cannot be opened throws instead of
    // giving an empty string.
    std::string Read(const std::wstring& path) {
        platform::ReadOnlyRegularFile file(U16(path));
        std::string content(static_cast<std::size_t>(file.Size()), '\0');
        // Cut to the count actually read, so that a short read leaves no zero bytes at the end.
        content.resize(file.Read(content.data(), content.size()));
        return content;
    }

    std::wstring folder_;
};

TEST_F(Win32FilesTest, ExistenceIsForFilesOnly) {
    Write(Path(L"open.bin"), "x");
    EXPECT_TRUE(platform::FileExists(U16(Path(L"open.bin"))));
    EXPECT_FALSE(platform::FileExists(U16(folder_)));
    EXPECT_FALSE(platform::FileExists(U16(Path(L"missing"))));
    EXPECT_FALSE(platform::FileExists(u""));
}

TEST_F(Win32FilesTest, FileHeldByAnotherHandleCannotBeOpened) {
    Write(Path(L"held.bin"), "abc");
    // This handle shares reading and writing, so the refusal must come from the reader's own
    // demand for exclusive use, which clashes with the read access already granted here.
    HANDLE other = ::CreateFileW(Path(L"held.bin").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    try {
        platform::ReadOnlyRegularFile file(U16(Path(L"held.bin")));
        ADD_FAILURE() << "opened a file that another handle holds";
    } catch (const platform::EFOpenError& error) {
        const std::string text = error.what();
        // rfind with position 0 matches only at the start, so this checks the prefix; the system's
        // reason may follow in whatever words.
        EXPECT_EQ(text.rfind("Cannot open file \"" + platform::ToUtf8(U16(Path(L"held.bin"))) + "\". ", 0), 0u) << text;
        EXPECT_GT(error.reason().size(), 5u);
        EXPECT_FALSE(error.fileMissing());
    }
    ::CloseHandle(other);
    // With the other handle closed the same file opens, which shows that only the sharing stood in
    // the way.
    EXPECT_EQ(Read(Path(L"held.bin")), "abc");
}

TEST_F(Win32FilesTest, NothingElseOpensTheFileWhileItIsRead) {
    Write(Path(L"open.bin"), "abc");
    platform::ReadOnlyRegularFile file(U16(Path(L"open.bin")));
    // Asks for reading only and shares everything the reader needs, so only the reader's share
    // mode can make this fail.
    HANDLE other = ::CreateFileW(Path(L"open.bin").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
}

TEST_F(Win32FilesTest, MissingFileIsReportedAsMissing) {
    try {
        platform::ReadOnlyRegularFile file(U16(Path(L"gone.bin")));
        ADD_FAILURE() << "opened a missing file";
    } catch (const platform::EFOpenError& error) {
        EXPECT_TRUE(error.fileMissing());
    }
}

TEST_F(Win32FilesTest, ReplaceKeepsTheOldFileWhenItCannotBeReplaced) {
    // The first call creates the file, as none exists yet; the second has to replace one that
    // does.
    ASSERT_TRUE(platform::ReplaceFileContents(U16(Path(L"sig.MD5")), "OLD"));
    ASSERT_TRUE(platform::ReplaceFileContents(U16(Path(L"sig.MD5")), "D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(Read(Path(L"sig.MD5")), "D41D8CD98F00B204E9800998ECF8427E");
    // Held open without sharing by someone else: neither deleted nor replaced.
    HANDLE other = ::CreateFileW(Path(L"sig.MD5").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const platform::Outcome replaced = platform::ReplaceFileContents(U16(Path(L"sig.MD5")), "NEW");
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(replaced.reason().empty());
    ::CloseHandle(other);
    EXPECT_EQ(Read(Path(L"sig.MD5")), "D41D8CD98F00B204E9800998ECF8427E");
    // The new content's temporary name must not be left beside the old file after a failed
    // replacement.
    EXPECT_EQ(::GetFileAttributesW((Path(L"sig.MD5") + L".zorv-md5-new").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Win32Clock, TickCountIsTheSystems) {
    const std::uint32_t before = ::GetTickCount();
    const std::uint32_t ours = platform::GetTickCount();
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 gives 32. A
    // count from before the first reading would give a huge difference and fail.
    EXPECT_LE(ours - before, 1000u);
}

TEST(Win32Locale, ThreadLocaleDecides) {
    const LCID saved = ::GetThreadLocale();
    ASSERT_TRUE(::SetThreadLocale(MAKELCID(1053, SORT_DEFAULT)));
    EXPECT_EQ(platform::LocaleIdentifier(), platform::kLocaleSwedishSweden);
    ASSERT_TRUE(::SetThreadLocale(MAKELCID(2077, SORT_DEFAULT)));
    EXPECT_EQ(platform::LocaleIdentifier(), platform::kLocaleSwedishFinland);
    ::SetThreadLocale(saved);
}

TEST(Win32Locale, RegionalSettingsNoticeBringsTheUserDefault) {
    const LCID saved = ::GetThreadLocale();
    const LCID userDefault = ::GetUserDefaultLCID();
    // Picks a locale that differs from the user's default, or the later change could not be seen:
    // a default of 2077 gives 1053, and any other, such as 1033, gives 2077.
    const LCID other = MAKELCID(userDefault == 2077 ? 1053 : 2077, SORT_DEFAULT);
    ASSERT_TRUE(::SetThreadLocale(other));
    platform::FollowRegionalSettingChanges();

    // The broadcast is sent, not posted, so it returns after the windows have handled it or timed
    // out, and the result can be checked straight away.
    const auto announce = [](const wchar_t* area) {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area), SMTO_ABORTIFHUNG,
                              2000, &result);
    };
    // The same message with another area must leave the thread's locale alone.
    announce(L"Environment");
    EXPECT_EQ(platform::LocaleIdentifier(), static_cast<int>(other)) << "only the regional settings matter";
    announce(L"intl");
    EXPECT_EQ(platform::LocaleIdentifier(), static_cast<int>(userDefault));
    ::SetThreadLocale(saved);
}

// The layout of an icon group resource (GRPICONDIRENTRY), two-byte packed.
#pragma pack(push, 2)
struct IconGroupEntry {
    // Two-byte packing makes an entry 14 bytes. Default alignment would pad it to 16, and
    // entries[1] would be read two bytes too late.
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInResource;
    // Names the RT_ICON resource that holds this entry's image.
    WORD id;
};
#pragma pack(pop)

TEST(Win32Resources, MainIconHoldsThreeSixteenColourImages) {
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC group = ::FindResourceW(module, L"MAINICON", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    ASSERT_NE(group, nullptr);
    const auto* header = static_cast<const WORD*>(::LockResource(::LoadResource(module, group)));
    // The header is three words, the third being the image count; the entries start right after
    // it, at byte 6.
    ASSERT_EQ(header[2], 3) << "images in MAINICON";
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(header + 3);
    std::vector<int> sizes;
    for (int i = 0; i < 3; ++i) {
        sizes.push_back(entries[i].width);
        EXPECT_EQ(entries[i].colorCount, 16);
        EXPECT_EQ(entries[i].bitCount, 4);
        const HRSRC image = ::FindResourceW(module, MAKEINTRESOURCEW(entries[i].id), MAKEINTRESOURCEW(3) /* RT_ICON */);
        ASSERT_NE(image, nullptr);
        const auto* bitmap = static_cast<const BITMAPINFOHEADER*>(::LockResource(::LoadResource(module, image)));
        // The group entry only describes the image, so depth and width are checked in the bitmap
        // header too.
        EXPECT_EQ(bitmap->biBitCount, 4) << "the image itself, size " << bitmap->biWidth;
        EXPECT_EQ(bitmap->biWidth, entries[i].width);
    }
    // The order of images in the group does not matter, only that each size is there once.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
    for (const int size : {16, 32, 48}) {
        const HANDLE loaded = ::LoadImageW(module, L"MAINICON", IMAGE_ICON, size, size, 0);
        EXPECT_NE(loaded, nullptr) << size;
        // Loaded without LR_SHARED, so the icon belongs to the caller and must be destroyed.
        if (loaded != nullptr) ::DestroyIcon(static_cast<HICON>(loaded));
    }
}

std::wstring DefaultValue(const wchar_t* key) {
    wchar_t value[1024];
    DWORD size = sizeof value;
    // A null value name reads the key's default value. Anything but a REG_SZ that fits the buffer
    // gives "<missing>", so a value stored with the wrong type fails the comparison as well.
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return L"<missing>";
    }
    return value;
}

// False also when the key is there but cannot be opened for reading.
bool KeyExists(const wchar_t* path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

// What Wine's own reg.exe says of a key's default value.
std::string RegQuery(const char* key) {
    // Error output is merged in, so a failed query shows its message in the test's output.
    const std::string command = std::string("reg query \"HKCR\\") + key + "\" /ve 2>&1";
    std::string output;
    if (FILE* pipe = ::_popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) output += line;
        ::_pclose(pipe);
    }
    return output;
}

TEST(Win32Registry, VerbKeysWrittenOverwrittenAndRemovedWithAllBeneath) {
    const platform::VerbCaptions english{u"Zorv-&MD5!", u"Zorv-MD5 &list!", u"Zorv-MD5 &make list!"};
    const platform::VerbCaptions swedish{u"&MD5!", u"MD5-&lista!", u"MD5 &gör lista!"};
    ASSERT_TRUE(platform::AddFileManagerVerb(english, {}, u"C:\\Old Place\\zorv-md5.exe").problems.empty());
    // Captions and program path both differ from the first call, so the checks below pass only if
    // the second call overwrote everything they read.
    ASSERT_TRUE(platform::AddFileManagerVerb(swedish, {}, u"C:\\Program Files\\Zorv MD5\\zorv-md5.exe").problems.empty());
    EXPECT_EQ(DefaultValue(L"*\\shell\\MD5"), L"&MD5!");
    // Both parts are quoted because the program's path and the chosen file's path may contain
    // spaces.
    EXPECT_EQ(DefaultValue(L"*\\shell\\MD5\\command"), L"\"C:\\Program Files\\Zorv MD5\\zorv-md5.exe\" \"%1\"");
    // A second reader, independent of RegGetValueW, confirms the type and that the value begins
    // with its quote.
    EXPECT_NE(RegQuery("*\\shell\\MD5\\command").find("REG_SZ    \"C:\\Program Files\\Zorv MD5\\zorv-md5.exe\" \"%1\""),
              std::string::npos)
        << RegQuery("*\\shell\\MD5\\command");
    EXPECT_NE(RegQuery("*\\shell\\MD5").find("REG_SZ    &MD5!"), std::string::npos) << RegQuery("*\\shell\\MD5");

    // Something else's key beneath the verb goes with it.
    HKEY extra = nullptr;
    // A key that still has subkeys is not deleted by a plain RegDeleteKey, so removal has to take
    // the whole tree.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CLASSES_ROOT, L"*\\shell\\MD5\\command\\other", 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &extra, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(extra);
    ASSERT_TRUE(platform::RemoveFileManagerVerb({}).problems.empty());
    EXPECT_FALSE(KeyExists(L"*\\shell\\MD5"));
    // The parent is shared with other programs' verbs and must stay.
    EXPECT_TRUE(KeyExists(L"*\\shell"));
    EXPECT_TRUE(platform::RemoveFileManagerVerb({}).problems.empty()) << "nothing to remove is no failure";
}

}  // namespace
