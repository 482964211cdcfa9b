// A file streamed whole or not at all: the target keeps its old content
// until Commit, a run that ends without Commit leaves nothing behind, and a
// step that fails is reported, never taken for success.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "model/AtomicFile.h"

using testfiles::ReadAll;
using testfiles::TempDir;
using testfiles::WriteAll;

namespace {

std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
    return names;
}

TEST(AtomicFile, StreamsBesideTheTargetAndReplacesItOnlyAtCommit) {
    TempDir dir;
    const std::string target = dir / "trend.csv";
    WriteAll(target, "old\n");
    vantel::TAtomicFile f;
    ASSERT_TRUE(f.Open(target)) << f.Error();
    EXPECT_EQ(f.TempPath().rfind(dir / ".trend.csv.", 0), 0u) << f.TempPath();
    ASSERT_TRUE(f.Write("a,b\n"));
    ASSERT_TRUE(f.Write("1,2\n"));
    EXPECT_EQ(ReadAll(f.TempPath()), "a,b\n1,2\n") << "written as it comes";
    EXPECT_EQ(ReadAll(target), "old\n");
    ASSERT_TRUE(f.Commit()) << f.Error();
    EXPECT_EQ(ReadAll(target), "a,b\n1,2\n");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"trend.csv"});
}

TEST(AtomicFile, WithoutCommitNothingIsLeftAndTheTargetStays) {
    TempDir dir;
    const std::string target = dir / "trend.csv";
    WriteAll(target, "old\n");
    {
        vantel::TAtomicFile f;
        ASSERT_TRUE(f.Open(target));
        f.Write("new\n");
    }
    EXPECT_EQ(ReadAll(target), "old\n");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"trend.csv"});
}

TEST(AtomicFile, EveryFailureIsReportedAndNoneCountsAsSuccess) {
    TempDir dir;
    vantel::TAtomicFile missing;
    EXPECT_FALSE(missing.Open(dir / "no-such-folder/trend.csv"));
    EXPECT_NE(missing.Error().find("no-such-folder"), std::string::npos) << missing.Error();
    EXPECT_FALSE(missing.Write("x"));
    EXPECT_FALSE(missing.Commit());

    std::filesystem::create_directory(dir / "folder");
    vantel::TAtomicFile folder;
    EXPECT_FALSE(folder.Open(dir / "folder"));
    EXPECT_FALSE(folder.Error().empty());

    // The folder goes away under a recording: the writes still land in the
    // unlinked file, the rename cannot, and Commit says so.
    std::filesystem::create_directory(dir / "gone");
    vantel::TAtomicFile gone;
    ASSERT_TRUE(gone.Open(dir / "gone/trend.csv"));
    ASSERT_TRUE(std::filesystem::remove(gone.TempPath()));
    ASSERT_TRUE(std::filesystem::remove(dir / "gone"));
    gone.Write("1,2\n");
    EXPECT_FALSE(gone.Commit());
    EXPECT_NE(gone.Error().find("Cannot replace"), std::string::npos) << gone.Error();
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

}  // namespace

namespace {

// A device is written in place — never replaced by a rename — and its write
// errors still count: /dev/full refuses every byte.
TEST(AtomicFile, ADeviceIsWrittenInPlaceWithItsErrorsReported) {
    if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
    vantel::TAtomicFile full;
    ASSERT_TRUE(full.Open("/dev/full")) << full.Error();
    EXPECT_TRUE(full.TempPath().empty());
    EXPECT_FALSE(full.Write("data"));
    EXPECT_FALSE(full.Commit());
    EXPECT_NE(full.Error().find("/dev/full"), std::string::npos) << full.Error();
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));

    vantel::TAtomicFile null;
    ASSERT_TRUE(null.Open("/dev/null")) << null.Error();
    EXPECT_TRUE(null.Write("data"));
    EXPECT_TRUE(null.Commit()) << null.Error();
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

}  // namespace
