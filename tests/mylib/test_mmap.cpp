// Tests of whole-file mapping: content, unmappable files, read-only files and truncation under a view.
#include "TempDir.h"
#include "mmap_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each byte is (i * 7 + 3) & 0xFF, so byte 0 is 3 and byte 1 is 10, and the pattern repeats every
// 256 bytes.
std::string patternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

// Counts the entries of /proc/self/fd. These include "." and ".." and the descriptor the listing
// itself holds. Only differences between two counts are used, so those extras cancel out.
int openDescriptorCount()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

// Permission field ("r--s", "rw-s", ...) of the mapping that starts at view, from /proc/self/maps.
std::string mappingPermissions(const void* view)
{
    // Each line starts with "start-end" in hexadecimal followed by the permissions. Only a mapping
    // that begins exactly at view matches.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto address = reinterpret_cast<std::uintptr_t>(view);
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        const auto dash = range.find('-');
        if (dash != std::string::npos && std::stoull(range.substr(0, dash), nullptr, 16) == address)
            return perms;
    }
    return {};
}

// The state a handle must hold after a failed map or after unmapping: no descriptor, zero length
// and no view.
void expectEmpty(const mmap_handle& handle)
{
    EXPECT_EQ(handle.h_file, -1);
    EXPECT_EQ(handle.h_mapping, 0u);
    EXPECT_EQ(handle.view, nullptr);
}

class MmapFileTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(MmapFileTest, ReadOnlyViewHoldsTheWholeFileAndUnmappingTwiceIsSafe)
{
    const std::string path = dir.file("data.bin");
    const std::string bytes = patternBytes(10000);
    ASSERT_TRUE(writeFileBytes(path, bytes));

    mmap_handle handle;
    void* view = mmap_readonly(&handle, path.c_str());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(handle.view, view);
    EXPECT_GE(handle.h_file, 0);
    // h_mapping holds the mapped length, here the whole file of 10000 bytes.
    ASSERT_EQ(handle.h_mapping, bytes.size());
    EXPECT_EQ(std::memcmp(view, bytes.data(), bytes.size()), 0);
    // "r--s" means readable, not writable and shared.
    EXPECT_EQ(mappingPermissions(view), "r--s");

    munmap_file(&handle);
    expectEmpty(handle);
    // A second unmap of an emptied handle must leave it empty.
    munmap_file(&handle);
    expectEmpty(handle);
}

TEST_F(MmapFileTest, ReadWriteViewWritesThroughToTheFile)
{
    const std::string path = dir.file("data.bin");
    ASSERT_TRUE(writeFileBytes(path, "abcdef"));

    mmap_handle handle;
    auto* view = static_cast<char*>(mmap_file(&handle, path.c_str()));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(handle.h_mapping, 6u);
    // Writable and shared, so stores through the view reach the file.
    EXPECT_EQ(mappingPermissions(view), "rw-s");
    view[0] = 'X';
    munmap_file(&handle);
    expectEmpty(handle);
    // Read back after unmapping, through the file rather than the view.
    EXPECT_EQ(readFileBytes(path), "Xbcdef");
}

TEST_F(MmapFileTest, UnmappableFilesGiveNullAndLeakNoDescriptor)
{
    ASSERT_TRUE(writeFileBytes(dir.file("empty"), ""));
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
    // A file that does not exist, a file of zero length and a directory.
    const char* names[] = {"missing", "empty", "folder"};
    // Compared with the count after the loop, so any descriptor opened on a failure path and not
    // closed shows as a difference.
    const int descriptorsBefore = openDescriptorCount();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        mmap_handle handle;
        EXPECT_EQ(mmap_readonly(&handle, path.c_str()), nullptr);
        expectEmpty(handle);
        EXPECT_EQ(mmap_file(&handle, path.c_str()), nullptr);
        expectEmpty(handle);
        // Unmapping a handle that never mapped is also allowed.
        munmap_file(&handle);
    }
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

TEST_F(MmapFileTest, FileHeldOpenForWritingStillMaps)
{
    const std::string path = dir.file("being-edited.doc");
    const int writer = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(writer, 0);
    const std::string bytes = patternBytes(3000);
    ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));

    // Both mapping functions must succeed while another descriptor still holds the file open for
    // writing.
    for (auto map : {mmap_readonly, mmap_file}) {
        mmap_handle handle;
        void* view = map(&handle, path.c_str());
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(handle.h_mapping, bytes.size());
        EXPECT_EQ(std::memcmp(view, bytes.data(), bytes.size()), 0);
        munmap_file(&handle);
    }
    ::close(writer);
}

TEST_F(MmapFileTest, ReadOnlyFileGetsAReadOnlyViewFromMmapFile)
{
    const std::string path = dir.file("locked.txt");
    ASSERT_TRUE(writeFileBytes(path, "read only content"));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    // Holds also for a privileged user, whom the permission bits alone would not stop.
    mmap_handle handle;
    void* view = mmap_file(&handle, path.c_str());
    ASSERT_NE(view, nullptr);
    // mmap_file opened the read-only file with a read-only descriptor rather than failing.
    EXPECT_EQ(::fcntl(handle.h_file, F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(mappingPermissions(view), "r--s");
    EXPECT_EQ(std::memcmp(view, "read only content", 17), 0);
    munmap_file(&handle);
}

// The record store hands the view straight to write(2). When the file shrinks under the
// mapping, the kernel reports the missing pages as EFAULT (or a short count) instead of
// raising SIGBUS, because no byte of the view is touched in user space.
TEST_F(MmapFileTest, WritingAViewOfATruncatedFileFailsWithoutASignal)
{
    const std::string path = dir.file("shrinking.bin");
    // The file is 16384 bytes.
    const std::size_t size = 16384;   // fits in a pipe's buffer
    ASSERT_TRUE(writeFileBytes(path, patternBytes(size)));
    mmap_handle handle;
    void* view = mmap_readonly(&handle, path.c_str());
    ASSERT_NE(view, nullptr);
    // After truncation every page of the view lies past the end of the file.
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);

    const int target = ::open(dir.file("copy.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(target, 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    for (int fd : {target, pipeEnds[1]}) {
        SCOPED_TRACE(fd == target ? "regular file" : "pipe");
        // Reset first, so an errno left over from an earlier call cannot satisfy the check.
        errno = 0;
        const ssize_t written = ::write(fd, view, size);
        // Either outcome is allowed: an error with EFAULT, or fewer bytes than asked.
        if (written < 0)
            EXPECT_EQ(errno, EFAULT);
        else
            EXPECT_LT(static_cast<std::size_t>(written), size);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::close(target);
    munmap_file(&handle);
}

}  // namespace
