#include "Registry.h"
#include "base/Exception.h"
#include "base/TextDecode.h"
#include "base/WinSystem.h"

#include <string>
#include <vector>

namespace {

[[noreturn]] void RaiseCantRead() {
    throw Exception(SystemErrorMessage(ERROR_CANTREAD));
}

// The registry accessor: one root key and the key it has opened below it, closed when the
// accessor goes, whatever path the read takes.
class TRegistryReader {
public:
    explicit TRegistryReader(HKEY rootKey) : rootKey_(rootKey) {}
    ~TRegistryReader() { CloseKey(); }
    TRegistryReader(const TRegistryReader&) = delete;
    TRegistryReader& operator=(const TRegistryReader&) = delete;

    // Opens the key with read rights and closes it again.
    bool KeyExists(const Text& path) const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(rootKey_, W(path), 0, kKeyReadRights | kRegistryView, &key) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // Opens the key read-only: full read access, else the read rights of KeyExists, else
    // querying values alone. Gives the error of the last attempt, ERROR_SUCCESS when open.
    LSTATUS OpenKeyReadOnly(const Text& path) {
        CloseKey();
        LSTATUS status = ERROR_SUCCESS;
        for (REGSAM access : {REGSAM(KEY_READ), kKeyReadRights, REGSAM(KEY_QUERY_VALUE)}) {
            status = RegOpenKeyExW(rootKey_, W(path), 0, access | kRegistryView, &key_);
            if (status == ERROR_SUCCESS)
                return status;
            key_ = nullptr;
        }
        return status;
    }

    // The value's type and size, or false when it does not exist.
    bool ValueInfo(const Text& name, DWORD& type, DWORD& size) const {
        return RegQueryValueExW(key_, W(name), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    }

    // The value's data, when it still has the type found before.
    bool ReadBytes(const Text& name, DWORD expectedType, DWORD size,
                   std::vector<uint8_t>& bytes) const {
        // The value may grow between the two queries: read again at its new size.
        for (int attempt = 0; attempt < 4; ++attempt) {
            bytes.assign(size, 0);
            DWORD type = 0;
            DWORD got = size;
            const LSTATUS status =
                RegQueryValueExW(key_, W(name), nullptr, &type, bytes.data(), &got);
            if (status == ERROR_MORE_DATA) {
                size = got;
                continue;
            }
            if (status != ERROR_SUCCESS || type != expectedType)
                return false;
            bytes.resize(got);
            return true;
        }
        return false;
    }

private:
    static constexpr REGSAM kKeyReadRights =
        STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;

    void CloseKey() {
        if (key_)
            RegCloseKey(key_);
        key_ = nullptr;
    }

    HKEY rootKey_;
    HKEY key_ = nullptr;
};

TRegistryValue ReadValue(const TRegistryReader& reader, const Text& name) {
    DWORD type = 0;
    DWORD size = 0;
    if (!reader.ValueInfo(name, type, size))
        RaiseCantRead();
    std::vector<uint8_t> bytes;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_BINARY:
        if (!reader.ReadBytes(name, type, size, bytes))
            RaiseCantRead();
        // Strings need not be stored with their terminating NUL.
        return DecodeUtf16(bytes);
    case REG_DWORD:
        if (size != sizeof(DWORD) || !reader.ReadBytes(name, type, size, bytes) ||
            bytes.size() != sizeof(DWORD))
            RaiseCantRead();
        return static_cast<int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                    (static_cast<uint32_t>(bytes[3]) << 24));
    default:
        RaiseCantRead();
    }
}

} // namespace

Text RegistryValueText(const TRegistryValue& value) {
    if (const Text* text = std::get_if<Text>(&value))
        return *text;
    if (const int32_t* number = std::get_if<int32_t>(&value))
        return FromUtf8(std::to_string(*number));
    return Text();
}

TRegistryValue ReadRegistryValue(HKEY rootKey, const Text& keyPath, const Text& valueName) {
    // The path is taken below the root key whether or not it begins with "\".
    const Text path = keyPath.starts_with(u'\\') ? keyPath.substr(1) : keyPath;
    TRegistryReader reader(rootKey);
    if (!reader.KeyExists(path))
        return std::monostate();
    if (const LSTATUS status = reader.OpenKeyReadOnly(path); status != ERROR_SUCCESS)
        throw Exception(SystemErrorMessage(static_cast<DWORD>(status)));
    return ReadValue(reader, valueName);
}

Text GetProgramFilesDir() {
    return RegistryValueText(ReadRegistryValue(
        HKEY_LOCAL_MACHINE, u"\\Software\\Microsoft\\Windows\\CurrentVersion", u"ProgramFilesDir"));
}

Text GetAppDataDir() {
    return RegistryValueText(ReadRegistryValue(
        HKEY_CURRENT_USER,
        u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", u"AppData"));
}
