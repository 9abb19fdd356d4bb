/*
 * Moves whole files between memory and disk with POSIX calls, reporting failure through the return
 * value and an optional message. ReadAll takes its descriptor from OpenForReading, so it shares
 * the refusal of anything but regular files, and then has to close it on each way out. WriteAtomic
 * finishes a temporary file beside the target before renaming it into place.
 */
#include "engine/storage/FileIO.h"
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bramble::FileIO {

namespace {
// Reads errno, so call it before any close or unlink that could overwrite the reason.
void SetError(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
}
} // namespace

int OpenForReading(const std::filesystem::path& path, std::string* error) {
    auto notRegular = [&] {
        if (error) *error = path.string() + " is not a regular file";
        errno = EINVAL;
        return -1;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        SetError(error, "cannot open " + path.string());
        return -1;
    }
    if (!S_ISREG(st.st_mode)) return notRegular();
    // Something swapped in after the check must not block the open either.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetError(error, "cannot open " + path.string());
        return -1;
    }
    // Checks the descriptor itself, since the path may have come to name something else since the
    // first stat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // close may change errno, so the reason is kept across it.
        int saved = errno;
        ::close(fd);
        if (!S_ISREG(st.st_mode)) return notRegular();
        errno = saved;
        SetError(error, "cannot stat " + path.string());
        return -1;
    }
    return fd;
}

std::optional<std::string> ReadAll(const std::filesystem::path& path, size_t maxBytes, std::string* error) {
    int fd = OpenForReading(path, error);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        SetError(error, "cannot stat " + path.string());
        ::close(fd);
        return std::nullopt;
    }
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (size_t(st.st_size) > maxBytes) {
        if (error) *error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    text.resize(size_t(st.st_size));
    size_t got = 0;
    // read may return fewer bytes than asked for, so this continues from got until the expected
    // size or the end of the file.
    while (got < text.size()) {
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    // The file may have grown or shrunk since fstat; read what is there now, within the bound.
    char extra[4096];
    // For an unchanged file the first read here returns 0 and ends the loop.
    while (true) {
        ssize_t n = ::read(fd, extra, sizeof extra);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (got + size_t(n) > maxBytes) {
            if (error) *error = path.string() + " grew past " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            return std::nullopt;
        }
        text.resize(got);
        text.append(extra, size_t(n));
        got += size_t(n);
    }
    // Drops the zero-filled tail left when the file turned out shorter than fstat said.
    text.resize(got);
    ::close(fd);
    return text;
}

bool WriteAtomic(const std::filesystem::path& path, std::string_view text, std::string* error, unsigned mode) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    // For "a.json" and process 42 this gives ".a.json.tmp-42", a form
    // BackedUpFile::RemoveStaleTemporaries parses to find leftovers. Staying in the target's
    // folder keeps the rename within one file system.
    std::string tmpName = ".";
    tmpName += path.filename().string();
    tmpName += ".tmp-";
    tmpName += std::to_string(::getpid());
    std::string tmp = (dir / tmpName).string();
    // A leftover from a killed writer would keep its old rights; start from a fresh file.
    ::unlink(tmp.c_str());
    // O_EXCL makes the open fail if something has taken the name again since the unlink.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd < 0) {
        SetError(error, "cannot create " + tmp);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SetError(error, "cannot write " + tmp);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += size_t(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an incomplete file.
    if (::fsync(fd) != 0) {
        SetError(error, "cannot sync " + tmp);
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        SetError(error, "cannot close " + tmp);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        SetError(error, "cannot replace " + path.string());
        ::unlink(tmp.c_str());
        return false;
    }
    // Makes the rename itself durable. The new file is already in place by now, so a failure here
    // does not turn the result into false.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::filesystem::path Quarantine(const std::filesystem::path& path) {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    std::filesystem::path target = path;
    target += std::string(".bad-") + stamp;
    // A rename would silently replace an existing target, so files set aside within the same
    // second get "-1", "-2" and so on.
    for (int i = 1; std::filesystem::exists(target); ++i) {
        target = path;
        target += std::string(".bad-") + stamp + "-" + std::to_string(i);
    }
    std::error_code ec;
    std::filesystem::rename(path, target, ec);
    return ec ? std::filesystem::path() : target;
}

} // namespace bramble::FileIO
