/*
 * Tests that a FileLock on a path is exclusive within the process and ends when the lock is
 * destroyed. They also check that a symlink at the lock path, or a missing parent folder, leaves
 * the lock not held.
 */
#include "support/TemporaryHome.h"
#include "updates/FileLock.h"

#include <gtest/gtest.h>

#include <unistd.h>

using kvl::updates::FileLock;

TEST (FileLock, ASecondTryFailsWhileTheFirstHoldsAndSucceedsAfterItsRelease)
{
    quendle::testing::TemporaryHome home;
    const auto lockFile = home.path().getChildFile ("x.lock");

    // While the first lock lives, a second FileLock on the same path in the same process must
    // fail; after the release a new one succeeds, and the lock file is left in place and empty.
    auto first = std::make_unique<FileLock> (lockFile);
    ASSERT_TRUE (first->isHeld());
    EXPECT_FALSE (FileLock (lockFile).isHeld());

    first.reset();
    EXPECT_TRUE (FileLock (lockFile).isHeld());
    EXPECT_TRUE (lockFile.existsAsFile());
    EXPECT_EQ (lockFile.getSize(), 0);
}

TEST (FileLock, ALinkInPlaceOfTheLockFileOrAMissingFolderCountsAsBusy)
{
    quendle::testing::TemporaryHome home;
    const auto target = home.path().getChildFile ("target");
    target.replaceWithText ("keep");
    const auto link = home.path().getChildFile ("link.lock");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    EXPECT_FALSE (FileLock (link).isHeld());
    EXPECT_FALSE (FileLock (home.path().getChildFile ("missing/x.lock")).isHeld());
    // The link's target keeps its text, so trying the lock did not write through the link.
    EXPECT_EQ (target.loadFileAsString(), "keep");
}
