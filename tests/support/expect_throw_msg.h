#pragma once
// EXPECT_THROW_MSG(statement, ExceptionType, message): the statement throws that type (or one
// derived from it) with exactly that message. The whole message counts, NULs included: a field's
// text quoted in a message may hold one, and a message cut short at it would pass unseen. A string
// literal counts to its end ("a\0b" is three characters). A failure names what was thrown instead:
// nothing, the wrong type (by its name, with its message), or a message that differs.
// ASSERT_THROW_MSG is the same and ends the test.

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/rtl/exception.h"

namespace lumbra_test {

inline std::string TypeName(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
}

// Our exceptions keep the message whole; what() of any other stops at the first NUL.
inline std::string WholeMessage(const rtl::Exception& e) { return e.Message(); }
inline std::string WholeMessage(const std::exception& e) { return e.what(); }

// A literal counts to its end, a NUL inside it included; anything else as a string.
template <class Text>
std::string ExpectedMessage(const Text& text) {
    if constexpr (std::is_array_v<Text>)
        return std::string(text, std::extent_v<Text> - 1);
    else
        return std::string(std::string_view(text));
}

// Quoted, with a NUL and other control characters escaped so that the report shows them.
inline std::string Quoted(const std::string& text) { return ::testing::PrintToString(text); }

// What was thrown, when it was not the expected type: rethrown to learn its type and message.
inline std::string DescribeOther(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const rtl::Exception& e) {
        return TypeName(typeid(e)) + " with message " + Quoted(WholeMessage(e));
    } catch (const std::exception& e) {
        return TypeName(typeid(e)) + " with message " + Quoted(WholeMessage(e));
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? TypeName(*type) : std::string("an exception of unknown type");
    }
}

template <class ExceptionType, class Statement, class Text>
::testing::AssertionResult CheckThrowMessage(Statement&& statement, const char* statementText, const char* typeText,
                                             const Text& expectedText) {
    const std::string expected = ExpectedMessage(expectedText);
    const auto failure = [&] {
        return ::testing::AssertionFailure() << "Expected: " << statementText << " throws " << typeText
                                             << " with message " << Quoted(expected) << "\n  Actual: it throws ";
    };
    try {
        statement();
    } catch (const ExceptionType& e) {
        const std::string actual = WholeMessage(e);
        if (actual == expected)
            return ::testing::AssertionSuccess();
        return failure() << TypeName(typeid(e)) << " with message " << Quoted(actual);
    } catch (...) {
        return failure() << DescribeOther(std::current_exception());
    }
    return failure() << "nothing";
}

}  // namespace lumbra_test

#define LUMBRA_THROW_MSG_IMPL(statement, ExceptionType, expected, fail)                                                \
    GTEST_AMBIGUOUS_ELSE_BLOCKER_                                                                                      \
    if (const ::testing::AssertionResult lumbra_throw_msg_result =                                                     \
            ::lumbra_test::CheckThrowMessage<ExceptionType>([&] { statement; }, #statement, #ExceptionType, expected)) \
        ;                                                                                                              \
    else                                                                                                               \
        fail() << lumbra_throw_msg_result.message()

#define EXPECT_THROW_MSG(statement, ExceptionType, expected)                                                           \
    LUMBRA_THROW_MSG_IMPL(statement, ExceptionType, expected, ADD_FAILURE)
#define ASSERT_THROW_MSG(statement, ExceptionType, expected)                                                           \
    LUMBRA_THROW_MSG_IMPL(statement, ExceptionType, expected, GTEST_FAIL)
