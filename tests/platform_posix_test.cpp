// SPDX-License-Identifier: MIT
// The operating-system side of the platform layer on POSIX: file names as bytes, paths, files,
// the locale. (The file-manager verb and the desktop's dialogs have test files of their own.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "platform/os/files.h"
#include "platform/os/text_encoding.h"
#include "platform/os/user_locale.h"

namespace {

TEST(FileNames, EveryByteSurvivesTheRoundTrip) {
    const struct {
        std::string bytes;
        std::u16string decoded;
    } cases[] = {
        {"plain.txt", u"plain.txt"},
        {"r\xC3\xA5" "d \xF0\x9F\x98\x80", u"r\u00E5d \U0001F600"},  // valid UTF-8 is decoded
        {"r\xE5" "d", u"r\xDCE5" u"d"},                                  // Latin-1 "å"
        {"\xFF\xFE", u"\xDCFF\xDCFE"},
        {"\xC0\x80", u"\xDCC0\xDC80"},                                 // overlong NUL
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},                     // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},         // past U+10FFFF
        {"\xE2\x82", u"\xDCE2\xDC82"},                                 // cut short
        {"\xE2\x82\xAC\x80", u"\u20AC\xDC80"},                        // a stray continuation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DecodeFileName(c.bytes), c.decoded) << c.bytes;
        EXPECT_EQ(platform::EncodeFileName(platform::DecodeFileName(c.bytes)), c.bytes);
    }
    // Text that never came from a name: other lone surrogates cannot be bytes.
    EXPECT_EQ(platform::EncodeFileName(u"a\xD800" u"b\xDC41"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    // Text (not names) keeps U+FFFD for what is not UTF-8, one for each byte.
    EXPECT_EQ(platform::FromUtf8("\xC0\x80" "a\xE5"), u"\xFFFD\xFFFD" u"a\xFFFD");
    EXPECT_EQ(platform::ToUtf8(u"\xDCE5"), "\xEF\xBF\xBD");
}

TEST(LocaleIdentifier, OnlySwedishAsUsedInSwedenIs1053) {
    const struct {
        const char* name;
        int identifier;
    } cases[] = {{"sv_SE", 1053},  {"sv_SE.UTF-8", 1053}, {"sv_SE@euro", 1053}, {"sv_SE.ISO-8859-1@euro", 1053},
                 {"sv_FI.UTF-8", 2077}, {"C", 1033},  {"", 1033},          {"en_US.UTF-8", 1033}, {"sv", 1033}};
    for (const auto& c : cases) EXPECT_EQ(platform::LocaleIdentifierOfName(c.name), c.identifier) << c.name;
}

TEST(LocaleIdentifier, FirstSetOfLcAllLcMessagesLang) {
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    qputenv("LC_ALL", "");
    qputenv("LC_MESSAGES", "sv_SE.UTF-8");
    qputenv("LANG", "en_GB.UTF-8");
    EXPECT_EQ(platform::LocaleIdentifier(), 1053);
    qputenv("LC_ALL", "C");
    EXPECT_EQ(platform::LocaleIdentifier(), 1033);
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANG");
    EXPECT_EQ(platform::LocaleIdentifier(), 1033);
    qputenv("LC_ALL", saved[0]);
    qputenv("LC_MESSAGES", saved[1]);
    qputenv("LANG", saved[2]);
}

TEST(AbsolutePath, CleanedOfDotsAndRepeatedSlashes) {
    const struct {
        const char16_t* path;
        const char16_t* cleaned;
    } cases[] = {
        {u"/tmp/./../proc/self/mem", u"/proc/self/mem"}, {u"/../..", u"/"},   {u"//a///b/", u"/a/b"},
        {u"/a/b/../../c/.", u"/c"},                      {u"/a/.b/..c", u"/a/.b/..c"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::AbsolutePath(c.path), c.cleaned);
}

TEST(FileExists, OnlyRegularFilesAfterLinks) {
    QTemporaryDir folder;
    const QString file = folder.filePath("file");
    QFile(file).open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink(file.toLocal8Bit().constData(), folder.filePath("link").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("nowhere", folder.filePath("dangling").toLocal8Bit().constData()), 0);
    const struct {
        QString path;
        bool exists;
    } cases[] = {
        {file, true},  {folder.filePath("link"), true}, {folder.filePath("dangling"), false},
        {folder.path(), false}, {"/dev/null", false}, {"", false}, {folder.filePath("missing"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::FileExists(c.path.toStdU16String()), c.exists) << c.path.toStdString();
}

}  // namespace
