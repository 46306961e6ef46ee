/*
 * Builds image paths next to the host executable and does whole-file reads, writes and appends
 * through C stdio. The image functions get their folder afresh from ImagesFolder at each call, so
 * nothing is kept between calls.
 */
#include "SimPlatform.h"

#include <sys/stat.h>

#include <cstdio>

namespace sim::platform {
namespace {

std::string ImagesFolder() {
    std::string path = Oculant::platform::ExecutablePath();
    // /opt/app/host gives /opt/app/images/.
    const std::size_t slash = path.find_last_of('/');
    path.resize(slash == std::string::npos ? path.size() : slash);
    return path + "/images/";
}

} // namespace

bool PrepareImagesFolder(bool create) {
    std::string folder = ImagesFolder();
    folder.pop_back();
    if (create) {
        // The result is ignored because mkdir also fails when the folder is already there; the
        // stat below decides.
        mkdir(folder.c_str(), 0755);
    }
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteImage(const char* fileName, const std::string& bytes) {
    std::FILE* file = std::fopen((ImagesFolder() + fileName).c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only in fclose, so its failure counts too. It stands first
    // so that the file is closed even after a short write.
    return std::fclose(file) == 0 && ok;
}

void RemoveImage(const char* fileName) { std::remove((ImagesFolder() + fileName).c_str()); }

bool AppendToFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    bytes.clear();
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart and must come
    // before fclose.
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

std::string Beside(const std::string& path, const std::string& name) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

} // namespace sim::platform
