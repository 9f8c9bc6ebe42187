// ScopedEnvironment gives every variable back as it found it, and the locale check asks the C
// library, so that a test's skip depends on the machine only.

#include "tests/support/scoped_environment.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using lumbra_test::ScopedEnvironment;

// The tests that use this name share one process environment, so each fixes its starting state
// first instead of relying on what an earlier test left behind.
constexpr const char* Variable = "LUMBRA_SCOPED_ENVIRONMENT_TEST";

// Copies the value at once, because a later setenv or unsetenv may invalidate getenv's pointer. An
// unset variable gives nullopt, which stays distinct from a variable set to "".
std::optional<std::string> Current() {
    const char* value = getenv(Variable);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Goes straight to the C library, so the starting state does not depend on the class under test.
void Put(const std::optional<std::string>& value) {
    if (value)
        setenv(Variable, value->c_str(), 1);
    else
        unsetenv(Variable);
}

struct Change {
    const char* name;
    std::function<void(ScopedEnvironment&)> apply;
};

TEST(ScopedEnvironment, GivesTheVariableBackAsItWasWhateverWasChanged) {
    const Change changes[] = {
        {"set", [](ScopedEnvironment& env) { env.Set(Variable, "changed"); }},
        {"set to empty", [](ScopedEnvironment& env) { env.Set(Variable, ""); }},
        {"unset", [](ScopedEnvironment& env) { env.Unset(Variable); }},
        {"set twice",
         [](ScopedEnvironment& env) {
             // The object saves "before" and then "first". Undone latest first, the variable
             // passes through "first" and ends as "before"; in the order of saving it would end as
             // "first".
             env.Set(Variable, "first");
             env.Set(Variable, "second");
         }},
        {"set, then unset",
         [](ScopedEnvironment& env) {
             env.Set(Variable, "first");
             env.Unset(Variable);
         }},
        {"unset, then set",
         [](ScopedEnvironment& env) {
             // The second save records an absence, so undoing removes the variable for a moment
             // before its starting value returns.
             env.Unset(Variable);
             env.Set(Variable, "second");
         }},
    };
    for (const std::optional<std::string>& before :
         {std::optional<std::string>("before"), std::optional<std::string>(""), std::optional<std::string>()}) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.name) + ", the variable " + (before ? "'" + *before + "'" : "unset"));
            Put(before);
            {
                // The inner block destroys the object before the expectation reads the variable.
                ScopedEnvironment env;
                change.apply(env);
            }
            EXPECT_EQ(Current(), before);
        }
    }
    unsetenv(Variable);
}

TEST(ScopedEnvironment, SetsForItsLifeOnly) {
    unsetenv(Variable);
    {
        ScopedEnvironment env(Variable, "inside");
        EXPECT_EQ(Current(), "inside");
    }
    EXPECT_EQ(Current(), std::nullopt);
}

TEST(ScopedEnvironment, GivesTheVariableBackWhenAnExceptionLeavesTheScope) {
    Put("before");
    try {
        ScopedEnvironment env(Variable, "inside");
        // The handler is in this function, so the stack is unwound and env destroyed before the
        // expectation runs.
        throw std::runtime_error("the test's statement failed");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(Current(), "before");
    unsetenv(Variable);
}

TEST(LocaleInstalled, AsksTheMachinesLocales) {
    EXPECT_TRUE(lumbra_test::LocaleInstalled("C"));
    EXPECT_TRUE(lumbra_test::LocaleInstalled("C.UTF-8"));
    EXPECT_FALSE(lumbra_test::LocaleInstalled("xx_NOWHERE.UTF-8"));
    // Whatever LC_ALL says now: the name asked for decides.
    ScopedEnvironment env("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_TRUE(lumbra_test::LocaleInstalled("C.UTF-8"));
}

}  // namespace
