// The ZIP reader's source over a numbered file of the console: reads inside the file
// only, each counted against the budget; a read over the budget is refused whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dosfiles.h"
#include "harness.h"
#include "zip_bytes.h"
#include "zip_numbered_file.h"
#include "zip_records.h"

namespace {

constexpr int archiveFile = 4;

// The console with drive C a scratch folder holding the file UP.ZIP, open as archiveFile.
struct OpenArchive {
    ZipNumberedFile file;

    explicit OpenArchive(const std::string& bytes) {
        static harness::ScratchDir scratch;
        static const bool started = [] {
            // The working directory stays, on drive D.
            setenv("DOS_DRIVES", ("C=" + scratch.path() + ";D=/").c_str(), 1);
            static char name[] = "zip_numbered_file_test";
            char* argv[] = {name, nullptr};
            console_start(1, argv);
            return true;
        }();
        (void)started;
        scratch.write("UP.ZIP", bytes);
        close_files({archiveFile});
        open_file("C:\\UP.ZIP", archiveFile, 0, mode_input);
        EXPECT_EQ(file_error_code(), 0);
        file.fileNumber = archiveFile;
        file.length = bytes.size();
    }
    ~OpenArchive() { close_files({archiveFile}); }
};

TEST(ZipNumberedFile, ReadsInsideTheFileWithinTheBudget) {
    OpenArchive archive("0123456789");
    archive.file.budget = 6;
    std::string out;
    ASSERT_TRUE(readZipNumberedFile(archive.file, 2, 3, out));
    EXPECT_EQ(out, "234");
    EXPECT_FALSE(readZipNumberedFile(archive.file, 8, 3, out));    // past the end: nothing read
    EXPECT_FALSE(readZipNumberedFile(archive.file, 11, 0, out));
    EXPECT_EQ(archive.file.budget, 3u);
    EXPECT_FALSE(archive.file.overBudget);
    EXPECT_FALSE(readZipNumberedFile(archive.file, 0, 4, out));    // over the budget
    EXPECT_TRUE(archive.file.overBudget);
    EXPECT_EQ(archive.file.budget, 3u);
    ASSERT_TRUE(readZipNumberedFile(archive.file, 7, 3, out));
    EXPECT_EQ(out, "789");
    EXPECT_EQ(archive.file.budget, 0u);
}

TEST(ZipNumberedFile, TheReaderFindsTheEndRecordThroughIt) {
    OpenArchive archive("data" + zip_bytes::endRecord(0, 0, 0, "BBS"));
    ZipTail tail;
    ZipFault fault;
    ASSERT_TRUE(readZipTail(zipSourceOf(archive.file), zipEndSearch, tail, fault));
    ASSERT_EQ(tail.records.size(), 1u);
    EXPECT_EQ(tail.records[0].offset, 4u);
    EXPECT_EQ(zipComment(tail, tail.records[0]), "BBS");
}

}  // namespace
