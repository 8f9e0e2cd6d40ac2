// version_check.exe VERSION FILE...: each FILE must carry a Windows version resource whose
// fixed file and product versions are VERSION (x.y.z, as x.y.z.0), and whose English strings
// give FileVersion and ProductVersion VERSION, ProductName "ZorvNetDetect", a FileDescription
// and the file's own name as OriginalFilename. Prints what it read; exit status 0 when every
// file fits, else 1.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Looks the string up under language 0409 (US English) with code page 04B0 (Unicode). A missing
// entry comes back empty, which Check then counts as a mismatch.
std::string Text(const std::vector<char>& data, const char* name) {
    std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || value == nullptr)
        return std::string();
    // The reported length can include the terminating null, which a std::string would keep and
    // compare: "1.2.3" with length 6 is cut to 5 characters so that it equals the plain version.
    return std::string(value, length > 0 && value[length - 1] == '\0' ? length - 1 : length);
}

// Accepts both separators: "out\bin/a.exe" gives "a.exe", and a path without one is returned
// whole.
std::string BaseName(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Check(const char* version, const char* path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) {
        std::printf("%s: no version resource (error %lu)\n", path, GetLastError());
        return false;
    }
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(path, 0, size, data.data())) {
        std::printf("%s: cannot read the version resource (error %lu)\n", path, GetLastError());
        return false;
    }
    // Will point into data, so it is usable only as long as that buffer lives unchanged.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr) {
        std::printf("%s: no fixed file information\n", path);
        return false;
    }
    const auto quad = [](DWORD ms, DWORD ls, char (&text)[64]) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{HIWORD(ms)}, unsigned{LOWORD(ms)},
                      unsigned{HIWORD(ls)}, unsigned{LOWORD(ls)});
    };
    char fixedText[64];
    quad(fixed->dwFileVersionMS, fixed->dwFileVersionLS, fixedText);
    char productText[64];
    quad(fixed->dwProductVersionMS, fixed->dwProductVersionLS, productText);
    // Only the fixed versions have a fourth part; the strings are compared with the bare version.
    const std::string wanted = std::string(version) + ".0";
    const std::string fileVersion = Text(data, "FileVersion"), productVersion = Text(data, "ProductVersion");
    const std::string product = Text(data, "ProductName"), description = Text(data, "FileDescription");
    const std::string original = Text(data, "OriginalFilename");
    std::printf("%s: file %s, product %s, FileVersion \"%s\", ProductVersion \"%s\", ProductName \"%s\", "
                "FileDescription \"%s\", OriginalFilename \"%s\"\n",
                path, fixedText, productText, fileVersion.c_str(), productVersion.c_str(), product.c_str(),
                description.c_str(), original.c_str());
    // The name is compared without regard to case, against the path as given, so a renamed copy
    // fails.
    bool ok = wanted == fixedText && wanted == productText && fileVersion == version && productVersion == version &&
              product == "ZorvNetDetect" && !description.empty() && _stricmp(original.c_str(), BaseName(path).c_str()) == 0;
    if (!ok) std::printf("%s: expected version %s, ProductName ZorvNetDetect, a description, its own name\n", path, version);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Status 2 keeps a wrong command line apart from a file that does not fit.
    if (argc < 3) {
        std::fputs("usage: version_check VERSION FILE...\n", stderr);
        return 2;
    }
    bool ok = true;
    // Check stands left of && so that later files are still read and printed after one has failed.
    for (int i = 2; i < argc; ++i) ok = Check(argv[1], argv[i]) && ok;
    return ok ? 0 : 1;
}
