/*
 * Writes a file all or nothing. Open resolves the target and either opens it in place, for a
 * device or pipe, or creates a temporary file in the target's folder. Write appends every byte.
 * Commit sets the mode, flushes, closes and renames over the target. Abandon closes the file and
 * removes the temporary file. error_ keeps only the first failure, and a non-empty error_ stops
 * later writes.
 */
#include "model/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "model/IniFile.h"

namespace vantel {

TAtomicFile::~TAtomicFile() { Abandon(); }

bool TAtomicFile::Fail(const std::string& what, const std::string& path) {
    // Only the first failure is recorded. It reads errno, so it must be called right after the
    // call that failed.
    if (error_.empty()) error_ = what + " \"" + path + "\": " + std::strerror(errno);
    return false;
}

bool TAtomicFile::Open(const std::string& path) {
    Abandon();
    error_.clear();
    inPlace_ = false;
    if (path.empty()) {
        error_ = "No file name given";
        return false;
    }
    // Replace the file a symbolic link points to, not the link.
    target_ = path;
    struct stat lst;
    // If realpath fails, for example on a dangling link, target_ stays the link's path and the
    // rename replaces the link itself.
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    // A new file gets 0644. An existing one keeps all its permission bits, setuid, setgid and
    // sticky included.
    mode_ = 0644;
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return Fail("Cannot write", target_);
        }
        mode_ = st.st_mode & 07777;
        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe (/dev/stdout, a fifo) cannot be replaced by
            // a rename, and must not be: it is written in place.
            inPlace_ = true;
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0) return Fail("Cannot write", target_);
            return true;
        }
    }
    const std::string folder = ExtractFilePath(target_);
    // The temporary file sits beside the target, so the rename stays within one file system.
    // mkstemp replaces the six X's to make the name unique.
    tmp_ = folder + "." + ExtractFileName(target_) + ".XXXXXX";
    fd_ = ::mkstemp(tmp_.data());
    if (fd_ < 0) {
        tmp_.clear();
        return Fail("Cannot create a file in folder", folder.empty() ? "." : folder);
    }
    return true;
}

bool TAtomicFile::Write(std::string_view data) {
    if (fd_ < 0 || Failed()) return false;
    const char* p = data.data();
    std::size_t left = data.size();
    // write may write fewer bytes than asked, so the loop goes on from where it stopped. An
    // interrupted write is retried.
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail("Cannot write", inPlace_ ? target_ : tmp_);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool TAtomicFile::Commit() {
    // A Commit after a failure skips this check and goes on, so it still closes and removes the
    // temporary file.
    if (fd_ < 0 && !Failed()) {
        error_ = "No file is open";
        return false;
    }
    bool ok = !Failed();
    if (inPlace_) {
        if (fd_ >= 0) {
            const int rc = ::close(fd_);
            fd_ = -1;
            if (ok && rc != 0) ok = Fail("Cannot close", target_);
        }
        return ok;
    }
    // Each step runs only while ok holds. After the first failure the rest are skipped, but the
    // descriptor is still closed.
    if (ok && ::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) ok = Fail("Cannot set the mode of", tmp_);
    if (ok && ::fsync(fd_) != 0) ok = Fail("Cannot flush", tmp_);
    if (fd_ >= 0) {
        const int rc = ::close(fd_);
        fd_ = -1;
        if (ok && rc != 0) ok = Fail("Cannot close", tmp_);
    }
    if (ok && ::rename(tmp_.c_str(), target_.c_str()) != 0) ok = Fail("Cannot replace", target_);
    if (!ok) {
        Abandon();
        return false;
    }
    tmp_.clear();
    // Flushes the folder so the rename itself reaches the disk. Failures are ignored here because
    // the target has already been replaced.
    const std::string folder = ExtractFilePath(target_);
    const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void TAtomicFile::Abandon() {
    // close and unlink can change errno. Restoring it leaves the caller the errno of the step that
    // failed.
    const int saved = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
    tmp_.clear();
    errno = saved;
}

}  // namespace vantel
