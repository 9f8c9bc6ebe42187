#pragma once
// Environment variables changed for one test: each variable keeps the value (or the absence) it had
// before its first change here, and gets it back when the object goes, however the test ends
// (a failed ASSERT, a skip, an exception). The locale a test asks for is checked against the
// machine's installed locales, never against the behaviour under test: a program that ignored the
// locale must fail such a test, not skip it.
//
//     ScopedEnvironment env("LC_ALL", CommaLocale);
//     SKIP_UNLESS_LOCALE_INSTALLED(CommaLocale);

#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumbra_test {

// A locale whose decimal separator is the comma.
inline constexpr const char* CommaLocale = "de_DE.UTF-8";

// True when the C library can load the locale as the environment names it now (LOCPATH included):
// the same lookup a program started with LC_ALL set to it makes.
inline bool LocaleInstalled(const std::string& name) {
    const locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return false;
    freelocale(locale);
    return true;
}

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const std::string& name, const std::string& value) { Set(name, value); }
    ~ScopedEnvironment() {
        // Latest first, so that a variable changed twice ends with its value from before the first.
        for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
            if (saved->second)
                setenv(saved->first.c_str(), saved->second->c_str(), 1);
            else
                unsetenv(saved->first.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::string& value) {
        Remember(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Remember(name);
        unsetenv(name.c_str());
    }

private:
    void Remember(const std::string& name) {
        const char* value = getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace lumbra_test

// Ends the test as skipped, naming the locale, when the machine cannot load it.
#define SKIP_UNLESS_LOCALE_INSTALLED(name)                                                                             \
    GTEST_AMBIGUOUS_ELSE_BLOCKER_                                                                                      \
    if (const std::string lumbra_locale_name = (name); ::lumbra_test::LocaleInstalled(lumbra_locale_name))             \
        ;                                                                                                              \
    else                                                                                                               \
        GTEST_SKIP() << "the locale " << lumbra_locale_name << " is not installed on this machine"
