#pragma once
// A file that is written completely or not at all, streamed: the data goes
// into a temporary file beside the target as it comes, and only Commit
// (flush to disk, close, rename over the target) makes it the target. Every
// step is checked; the first failure is kept, later writes do nothing, and
// Commit then reports it and leaves the target as it was. An object that is
// destroyed without a Commit removes its temporary file. A target that is
// no regular file (a device, a pipe) is written in place, each step still
// checked.
#include <string>
#include <string_view>

namespace vantel {

class TAtomicFile {
public:
    TAtomicFile() = default;
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Creates the temporary file beside path (a symbolic link's target is
    // replaced, not the link); false with Error() when it cannot.
    bool Open(const std::string& path);
    // Appends data; false (and nothing more is written) after a failure.
    bool Write(std::string_view data);
    // Flushes, closes and renames over the target; false with Error() when
    // any step fails, and the temporary file is removed.
    bool Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Abandon();

    bool IsOpen() const { return fd_ >= 0; }
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    // The temporary file while open.
    const std::string& TempPath() const { return tmp_; }
    const std::string& Target() const { return target_; }

private:
    bool Fail(const std::string& what, const std::string& path);

    int fd_ = -1;
    unsigned mode_ = 0644;
    bool inPlace_ = false;  // the target is no regular file: written directly
    std::string target_, tmp_, error_;
};

}  // namespace vantel
