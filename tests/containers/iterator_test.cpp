/*
 * Checks the shared empty iterator and the iterator wrappers. The wrappers answer 0 for a null
 * iterator or a missing class slot, so callers need no null checks.
 */
#include "plinth/containers/iterator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace plinth {
namespace {

TEST(IteratorTest, EmptyIteratorYieldsNothingAndSurvivesFrees) {
    EXPECT_STREQ("Empty", emptyIterator.iteratorClass->name);
    EXPECT_EQ(nullptr, emptyIterator.iteratorClass->next);
    EXPECT_EQ(nullptr, emptyIterator.iteratorClass->remove);
    EXPECT_EQ(nullptr, emptyIterator.iteratorClass->reserved);
    EXPECT_EQ(0u, emptyIterator.reserved[0]);
    EXPECT_EQ(0u, emptyIterator.reserved[1]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0, iteratorHasNext(&emptyIterator));
        // Freeing the shared empty iterator leaves it intact, so it can be handed out and freed
        // any number of times.
        iteratorFree(&emptyIterator);
    }
    EXPECT_EQ(0, iteratorHasNext(&emptyIterator));
}

TEST(IteratorTest, WrappersAnswerZeroForMissingSlotsAndNull) {
    EXPECT_EQ(0, iteratorHasNext(nullptr));
    EXPECT_EQ(0u, iteratorNext(nullptr));
    EXPECT_EQ(0, iteratorRemove(nullptr));
    iteratorFree(nullptr);
    EXPECT_EQ(0u, iteratorNext(&emptyIterator));
    EXPECT_EQ(0, iteratorRemove(&emptyIterator));
}

}  // namespace
}  // namespace plinth
