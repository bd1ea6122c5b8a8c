// ReadRegistryValue on keys of the test's own in the prefix's real registry: value types,
// missing keys and values, and the registry view.
#include "base/Exception.h"
#include "discovery/Registry.h"
#include "toolkit/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::vector<uint8_t> Utf16Bytes(const Text& text) {
    std::vector<uint8_t> bytes;
    for (char16_t ch : text) {
        bytes.push_back(static_cast<uint8_t>(ch & 0xFF));
        bytes.push_back(static_cast<uint8_t>(ch >> 8));
    }
    return bytes;
}

std::vector<uint8_t> Raw(const std::string& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A key of this test below HKEY_CURRENT_USER, deleted with its values at the end.
class RegistryTest : public testing::Test {
protected:
    const Text keyPath = u"Software\\OrvaneWizardTest-" +
                         FromUtf8(std::to_string(GetCurrentProcessId())) + u"\\Values";
    HKEY key = nullptr;

    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W(keyPath), 0, nullptr, 0,
                                  KEY_ALL_ACCESS | kRegistryView, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key);
        const Text parent = keyPath.substr(0, keyPath.rfind(u'\\'));
        RegDeleteTreeW(HKEY_CURRENT_USER, W(parent));
    }
    void Set(const wchar_t* name, DWORD type, const std::vector<uint8_t>& data) {
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    TRegistryValue Read(const wchar_t* name) {
        return ReadRegistryValue(HKEY_CURRENT_USER, u"\\" + keyPath, FromW(name));
    }
};

struct ValueCase {
    const char* name;
    DWORD type;
    std::vector<uint8_t> data;
    TRegistryValue expected;
};

TEST_F(RegistryTest, ValuesOfEveryReadableType) {
    const Text path = u"C:\\Program Files (x86)\\\x0422";
    std::vector<uint8_t> binaryWithGarbage = Utf16Bytes(path);
    for (uint8_t b : {0, 0, 0x41, 0, 0x42, 0})
        binaryWithGarbage.push_back(b);
    std::vector<uint8_t> oddBinary = Utf16Bytes(u"C:\\B");
    oddBinary.push_back(0x43);
    const std::vector<uint8_t> longText = Utf16Bytes(Text(40000, u'x') + u'\0');

    const ValueCase cases[] = {
        {"String", REG_SZ, Utf16Bytes(path + u'\0'), path},
        {"StringWithoutNul", REG_SZ, Utf16Bytes(u"C:\\A"), Text(u"C:\\A")},
        {"StringEndsAtFirstNul", REG_SZ, Utf16Bytes(u"C:\\A\0C:\\B\0"s), Text(u"C:\\A")},
        {"StringOddByteDropped", REG_SZ, Raw("C\0:\0X"s), Text(u"C:")},
        {"EmptyString", REG_SZ, {}, Text()},
        {"LongString", REG_SZ, longText, Text(40000, u'x')},
        {"ExpandStringNotExpanded", REG_EXPAND_SZ, Utf16Bytes(u"%SystemDrive%\\MT4\0"s),
         Text(u"%SystemDrive%\\MT4")},
        {"Dword", REG_DWORD, Raw("\xD2\x04\0\0"s), int32_t{1234}},
        {"DwordNegative", REG_DWORD, Raw("\xFF\xFF\xFF\xFF"), int32_t{-1}},
        {"BinaryUpToFirstNul", REG_BINARY, binaryWithGarbage, path},
        {"BinaryOddByteDropped", REG_BINARY, oddBinary, Text(u"C:\\B")},
        {"EmptyBinary", REG_BINARY, {}, Text()},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name(c.name, c.name + strlen(c.name));
        Set(name.c_str(), c.type, c.data);
        EXPECT_EQ(Read(name.c_str()), c.expected);
    }
}

TEST_F(RegistryTest, MissingValueAndOtherTypesRaiseCantRead) {
    const Text cantRead = SystemErrorMessage(ERROR_CANTREAD);
    ASSERT_FALSE(cantRead.starts_with(u"System Error"));
    const struct {
        const wchar_t* name;
        DWORD type;
        std::vector<uint8_t> data;
    } cases[] = {
        {L"Qword", REG_QWORD, Raw("\1\0\0\0\0\0\0\0"s)},
        {L"MultiString", REG_MULTI_SZ, Utf16Bytes(u"C:\\A\0\0"s)},
        {L"None", REG_NONE, Raw("C\0")},
        {L"BigEndianDword", REG_DWORD_BIG_ENDIAN, Raw("\0\0\0\1"s)},
        {L"ShortDword", REG_DWORD, Raw("\1\0"s)},
        {L"LongDword", REG_DWORD, Raw("\1\0\0\0\0"s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(FromW(c.name)));
        Set(c.name, c.type, c.data);
        try {
            Read(c.name);
            ADD_FAILURE() << "no error raised";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), cantRead);
        }
    }
    try {
        Read(L"NoSuchValue");
        ADD_FAILURE() << "no error raised";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), cantRead);
    }
}

TEST_F(RegistryTest, MissingKeyGivesUnassignedValue) {
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, u"\\" + keyPath + u"\\NoSuchKey", u"AppData"),
              TRegistryValue());
    EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, u"\\Software\\No Such Vendor\\X", u"Y"),
              TRegistryValue());
}

TEST_F(RegistryTest, KeyPathWithoutLeadingDelimiterIsBelowTheRootToo) {
    Set(L"Folder", REG_SZ, Utf16Bytes(u"C:\\A\0"s));
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, keyPath, u"Folder"), TRegistryValue(u"C:\\A"));
}

TEST(RegistryValueText, EachKindAsText) {
    EXPECT_EQ(RegistryValueText(TRegistryValue()), u"");
    EXPECT_EQ(RegistryValueText(TRegistryValue(Text(u"C:\\A"))), u"C:\\A");
    EXPECT_EQ(RegistryValueText(TRegistryValue(int32_t{-2147483647 - 1})), u"-2147483648");
    EXPECT_EQ(RegistryValueText(TRegistryValue(int32_t{1234})), u"1234");
}

// Both builds read the 32-bit view, where a 32-bit program's values are: the 64-bit build
// asks for it, the 32-bit build has it as its own view under 64-bit Windows (WoW64).
TEST(RegistryView, BothBuildsReadTheThirtyTwoBitView) {
#ifndef _WIN64
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        GTEST_SKIP() << "32-bit Windows has one registry view only";
#endif
    const Text path =
        u"Software\\OrvaneWizardViewTest-" + FromUtf8(std::to_string(GetCurrentProcessId()));
    for (const auto& [view, value] : {std::pair{KEY_WOW64_32KEY, u"C:\\Program Files (x86)"s},
                                      std::pair{KEY_WOW64_64KEY, u"C:\\Program Files"s}}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, W(path), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * 2));
        RegCloseKey(key);
    }
    const TRegistryValue read = ReadRegistryValue(HKEY_LOCAL_MACHINE, u"\\" + path, u"Dir");
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, W(path), view, 0);
    EXPECT_EQ(read, TRegistryValue(u"C:\\Program Files (x86)"));

    // The prefix's own value (the test prefix sets it as every real system has it).
    EXPECT_EQ(GetProgramFilesDir(), u"C:\\Program Files (x86)");
}

// The environment gives both builds the same folder too: the 64-bit build takes
// ProgramFiles(x86), which a 32-bit process under 64-bit Windows finds in ProgramFiles.
TEST(RegistryView, BothBuildsSeeTheThirtyTwoBitProgramFilesFolder) {
    wchar_t buffer[MAX_PATH] = {};
#ifdef _WIN64
    const DWORD length = GetEnvironmentVariableW(L"ProgramFiles(x86)", buffer, MAX_PATH);
#else
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        GTEST_SKIP() << "32-bit Windows has one Program Files folder only";
    const DWORD length = GetEnvironmentVariableW(L"ProgramFiles", buffer, MAX_PATH);
#endif
    ASSERT_GT(length, 0u);
    EXPECT_EQ(FromW(buffer, length), u"C:\\Program Files (x86)");
}

TEST(RegistryLookups, AppDataOfThePrefixUser) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, W(GetAppDataDir()), -1, buffer,
                             static_cast<int>(length)),
              CSTR_EQUAL);
}

} // namespace
