#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/instance_lock.h"
#include "support/synth.h"

namespace sorvane {
namespace instance_lock_test {
namespace {

namespace fs = std::filesystem;

TEST(InstanceLock, OneHolderPerFolderAndAnEndedHolderLeavesNothingHeld) {
    test::TempDir dir;
    const fs::path folder = dir.path() / "data" / "Sorvane";  // made when missing
    auto first = InstanceLock::take(folder);
    ASSERT_EQ(first->outcome(), InstanceLock::Outcome::acquired) << first->error();
    // A second open of the same file is a second holder, even in this process.
    EXPECT_EQ(InstanceLock::take(folder)->outcome(), InstanceLock::Outcome::held);
    std::ifstream pid(folder / InstanceLock::lockName);
    long written = 0;
    pid >> written;
    EXPECT_EQ(written, long(::getpid()));

    // Requests to come forward reach the holder, once each, without waiting.
    EXPECT_FALSE(first->takeRaiseRequests());
    EXPECT_TRUE(InstanceLock::askToRaise(folder));
    EXPECT_TRUE(InstanceLock::askToRaise(folder));
    EXPECT_TRUE(first->takeRaiseRequests());
    EXPECT_FALSE(first->takeRaiseRequests());

    first.reset();
    // The file stays behind, held by nobody: the next start takes it; nobody listens meanwhile.
    ASSERT_TRUE(fs::exists(folder / InstanceLock::lockName));
    EXPECT_FALSE(InstanceLock::askToRaise(folder));
    EXPECT_EQ(InstanceLock::take(folder)->outcome(), InstanceLock::Outcome::acquired);
}

TEST(InstanceLock, WhatDoesNotBelongInThePlacesIsNeitherFollowedNorWrittenInto) {
    test::TempDir dir;
    // A regular file where the request pipe belongs is not written into by a second start, and
    // the holder puts its pipe in its place.
    std::ofstream(dir.path() / InstanceLock::raiseName) << "notes";
    EXPECT_FALSE(InstanceLock::askToRaise(dir.path()));
    EXPECT_EQ(fs::file_size(dir.path() / InstanceLock::raiseName), 5u);
    auto lock = InstanceLock::take(dir.path());
    ASSERT_EQ(lock->outcome(), InstanceLock::Outcome::acquired);
    EXPECT_TRUE(fs::is_fifo(dir.path() / InstanceLock::raiseName));
    EXPECT_TRUE(InstanceLock::askToRaise(dir.path()));
    lock.reset();

    // A lock name that is a link to elsewhere is not followed: the start goes on unlocked.
    test::TempDir other;
    fs::remove(dir.path() / InstanceLock::lockName);
    fs::create_symlink(other.path() / "target", dir.path() / InstanceLock::lockName);
    auto linked = InstanceLock::take(dir.path());
    EXPECT_EQ(linked->outcome(), InstanceLock::Outcome::failed);
    EXPECT_FALSE(linked->error().empty());
    EXPECT_FALSE(fs::exists(other.path() / "target"));
}

}  // namespace
}  // namespace instance_lock_test
}  // namespace sorvane
