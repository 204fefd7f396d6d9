#include "run/ExitStatus.h"

#include <gtest/gtest.h>

namespace RipUtil {
namespace {

// Several inputs end with the most serious of their statuses, and one input
// with the most serious of its steps: the order 3, 4, 6, 7 holds whichever
// comes first, and a status outside it loses to any in it.
TEST(ExitStatusTest, TheMostSeriousWinsInTheOrderThreeFourSixSeven)
{
    struct Case {
        ExitStatus a;
        ExitStatus b;
        int expected;
    };
    const Case cases[] = {
        {ExitStatus::done, ExitStatus::done, 0},
        {ExitStatus::done, ExitStatus::damagedInput, 7},
        {ExitStatus::damagedInput, ExitStatus::filesNotWritten, 6},
        {ExitStatus::filesNotWritten, ExitStatus::notOpened, 4},
        {ExitStatus::notOpened, ExitStatus::failed, 3},
        {ExitStatus::failed, ExitStatus::damagedInput, 3},
        {ExitStatus::damagedInput, ExitStatus::notOpened, 4},
        {ExitStatus::unknownFailure, ExitStatus::damagedInput, 7},
        {ExitStatus::refused, ExitStatus::done, 1},
        {ExitStatus::refused, ExitStatus::unknownFailure, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exitCode(moreSerious(c.a, c.b)), c.expected) << exitCode(c.a) << " and " << exitCode(c.b);
        EXPECT_EQ(exitCode(moreSerious(c.b, c.a)), c.expected) << exitCode(c.b) << " and " << exitCode(c.a);
    }
}

} // namespace
} // namespace RipUtil
