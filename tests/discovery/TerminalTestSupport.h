// Folders, files, registry values and environment variables for the discovery tests,
// each put back as it was when the test ends.
#pragma once

#include "base/Text.h"
#include "discovery/Registry.h"
#include "tests/support/TestBytes.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Creates the folder and every missing folder above it.
inline bool MakeFolders(const Text& path) {
    Text partial;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == Text::npos)
            end = path.size();
        partial = path.substr(0, end);
        if (!partial.empty() && partial.back() != u':')
            CreateDirectoryW(W(partial), nullptr);
        start = end + 1;
    }
    const DWORD attributes = GetFileAttributesW(W(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool WriteBytes(const Text& path, const std::vector<uint8_t>& bytes) {
    const HANDLE file = CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    size_t written = 0;
    bool ok = true;
    while (ok && written < bytes.size()) {
        DWORD chunk = 0;
        ok = WriteFile(file, bytes.data() + written,
                       static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1 << 24)),
                       &chunk, nullptr) &&
             chunk > 0;
        written += chunk;
    }
    CloseHandle(file);
    return ok;
}

// One registry value, in the view the wizard reads, put back (or deleted again) at the end.
class ScopedRegistryValue {
public:
    ScopedRegistryValue(HKEY root, const Text& keyPath, const Text& name)
        : root_(root), keyPath_(keyPath), name_(name) {
        DWORD disposition = 0;
        RegCreateKeyExW(root, W(keyPath), 0, nullptr, 0, KEY_ALL_ACCESS | kRegistryView, nullptr,
                        &key_, &disposition);
        createdKey_ = disposition == REG_CREATED_NEW_KEY;
        DWORD type = 0;
        DWORD size = 0;
        if (key_ &&
            RegQueryValueExW(key_, W(name_), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            std::vector<uint8_t> data(size);
            if (RegQueryValueExW(key_, W(name_), nullptr, &type, data.data(), &size) ==
                ERROR_SUCCESS) {
                data.resize(size);
                saved_ = std::pair{type, std::move(data)};
            }
        }
    }
    ~ScopedRegistryValue() {
        if (!key_)
            return;
        if (saved_)
            Set(saved_->first, saved_->second);
        else
            Delete();
        RegCloseKey(key_);
        if (createdKey_)
            RegDeleteKeyExW(root_, W(keyPath_), kRegistryView, 0);
    }
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

    bool Set(DWORD type, const std::vector<uint8_t>& data) {
        return key_ && RegSetValueExW(key_, W(name_), 0, type, data.data(),
                                      static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    }
    bool SetText(const Text& text) { return Set(REG_SZ, Utf16Bytes(text + u'\0')); }
    void Delete() {
        if (key_)
            RegDeleteValueW(key_, W(name_));
    }

private:
    HKEY root_;
    Text keyPath_;
    Text name_;
    HKEY key_ = nullptr;
    bool createdKey_ = false;
    std::optional<std::pair<DWORD, std::vector<uint8_t>>> saved_;
};

// Environment variables of this process, put back as they were at the end.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::initializer_list<const wchar_t*> names) {
        for (const wchar_t* name : names) {
            wchar_t buffer[32768];
            const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
            saved_.push_back(
                {name, length ? std::optional<Text>(FromW(buffer, length)) : std::nullopt});
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_)
            SetEnvironmentVariableW(name, value ? W(*value) : nullptr);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    static void Set(const wchar_t* name, const Text& value) {
        SetEnvironmentVariableW(name, W(value));
    }
    static void Unset(const wchar_t* name) { SetEnvironmentVariableW(name, nullptr); }

private:
    std::vector<std::pair<const wchar_t*, std::optional<Text>>> saved_;
};

inline std::vector<uint8_t> Raw(const std::string& bytes) {
    return {bytes.begin(), bytes.end()};
}

const Text kCurrentVersion = u"Software\\Microsoft\\Windows\\CurrentVersion";
const Text kShellFolders = kCurrentVersion + u"\\Explorer\\Shell Folders";

// The folders a discovery test works on: the registry's ProgramFilesDir and AppData point
// into a temporary folder, and the environment variables the discovery reads are put back
// when the test ends.
class TerminalFolders : public testing::Test {
protected:
    TTempFolder temp;
    ScopedRegistryValue programFilesDir{HKEY_LOCAL_MACHINE, kCurrentVersion, u"ProgramFilesDir"};
    ScopedRegistryValue appDataDir{HKEY_CURRENT_USER, kShellFolders, u"AppData"};
    ScopedEnvironment environment{{L"ProgramFiles", L"ProgramFiles(x86)", L"APPDATA",
                                   L"SystemDrive", L"windir", L"ProgramW6432", L"ORV_TEST_FOLDER"}};
    // The Program Files folder the registry names (no trailing "\"), the 64-bit one that
    // ProgramW6432 names (walked for packages with MT5 files), the roaming
    // application-data folder, and the terminal data root below it.
    Text programFiles;
    Text programFiles64;
    Text appData;
    Text dataRoot;

    void SetUp() override {
        programFiles = temp.Path() + u"Program Files (x86)";
        appData = temp.Path() + u"Roaming";
        dataRoot = appData + u"\\MetaQuotes\\Terminal\\";
        programFiles64 = temp.Path() + u"Program Files";
        ASSERT_TRUE(MakeFolders(programFiles));
        ASSERT_TRUE(MakeFolders(programFiles64));
        ScopedEnvironment::Set(L"ProgramW6432", programFiles64);
        ASSERT_TRUE(MakeFolders(dataRoot));
        ASSERT_TRUE(programFilesDir.SetText(programFiles));
        ASSERT_TRUE(appDataDir.SetText(appData));
    }

    // A terminal folder below the Program Files folder; gives it with a trailing "\".
    Text Terminal(const Text& relative) {
        const Text folder = programFiles + u"\\" + relative;
        EXPECT_TRUE(MakeFolders(folder));
        EXPECT_TRUE(WriteBytes(folder + u"\\terminal.exe", {'M', 'Z'}));
        return folder + u"\\";
    }

    // A data folder whose origin.txt holds the bytes; gives it with a trailing "\".
    Text DataFolder(const Text& name, const std::vector<uint8_t>& origin) {
        const Text folder = dataRoot + name + u"\\";
        EXPECT_TRUE(MakeFolders(dataRoot + name));
        EXPECT_TRUE(WriteBytes(folder + u"origin.txt", origin));
        return folder;
    }

    // Three data folders K1..K3 naming "C:\Terminal <name>"; the origin.txt of the second
    // in listing order is held open without sharing until CloseHandle(holder).
    struct TLockedOrigin {
        std::vector<Text> order; // the data folders' names in listing order
        Text locked;             // the origin.txt held open
        HANDLE holder = INVALID_HANDLE_VALUE;
    };
    TLockedOrigin ThreeDataFoldersWithTheSecondLocked() {
        for (const Text name : {u"K1", u"K2", u"K3"})
            DataFolder(name, Utf8Bytes(u"C:\\Terminal " + name));
        TLockedOrigin result;
        result.order = ListFolder(dataRoot);
        EXPECT_EQ(result.order.size(), 3u);
        if (result.order.size() != 3)
            return result;
        result.locked = dataRoot + result.order[1] + u"\\origin.txt";
        result.holder = CreateFileW(W(result.locked), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        return result;
    }
};
