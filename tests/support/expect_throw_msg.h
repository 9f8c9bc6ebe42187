#pragma once
// EXPECT_THROW_MSG(statement, ExceptionType, "message"): the statement throws exactly that type
// (or one derived from it) with exactly that message.

#include <gtest/gtest.h>

#include <string>

#define LUMBRA_THROW_MSG_IMPL(statement, ExceptionType, expected, fail)                         \
    GTEST_AMBIGUOUS_ELSE_BLOCKER_                                                                 \
    if (::std::string lumbra_gtest_message; true) {                                               \
        bool lumbra_gtest_thrown = false;                                                         \
        try {                                                                                     \
            statement;                                                                            \
        } catch (const ExceptionType& e) {                                                        \
            lumbra_gtest_thrown = true;                                                           \
            lumbra_gtest_message = e.what();                                                      \
        }                                                                                         \
        if (!lumbra_gtest_thrown)                                                                 \
            fail() << "Expected: " #statement " throws " #ExceptionType "\n  Actual: it does not"; \
        else if (lumbra_gtest_message != (expected))                                              \
            fail() << "Expected: " #statement " throws " #ExceptionType " with message \""      \
                   << (expected) << "\"\n  Actual: \"" << lumbra_gtest_message << "\"";          \
    } else                                                                                        \
        static_cast<void>(0)

#define EXPECT_THROW_MSG(statement, ExceptionType, expected) \
    LUMBRA_THROW_MSG_IMPL(statement, ExceptionType, expected, ADD_FAILURE)
#define ASSERT_THROW_MSG(statement, ExceptionType, expected) \
    LUMBRA_THROW_MSG_IMPL(statement, ExceptionType, expected, GTEST_FAIL)
