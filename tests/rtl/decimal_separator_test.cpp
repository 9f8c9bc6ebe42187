#include "platform/rtl/decimal_separator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "tests/support/scoped_environment.h"

// glibc's newlocale does not free the search path it builds from LOCPATH, which only these tests
// set; LeakSanitizer, where the tests are built with it, is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

namespace fs = std::filesystem;

// Every variable that names the numeric locale, unset for one test (and given back afterwards by
// the ScopedEnvironment), so that only what the test sets counts.
void UnsetLocaleVariables(lumbra_test::ScopedEnvironment& env) {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG", "LOCPATH"})
        env.Unset(name);
}

// de_DE (comma) and ps_AF (the two-byte Arabic decimal separator) compiled once into the build
// tree, so that the test needs no locale installed on the machine. Empty when localedef or the
// locale sources are missing.
std::string TestLocaleDir() {
    static const std::string dir = [] {
        const fs::path target = LUMBRA_TEST_LOCALE_DIR;
        if (fs::exists(target / "de_DE.UTF-8") && fs::exists(target / "ps_AF.UTF-8"))
            return target.string();
        // Compiled in a directory of our own and renamed into place, as test processes may run
        // side by side.
        const fs::path work = target.string() + ".tmp" + std::to_string(getpid());
        std::error_code ec;
        fs::remove_all(work, ec);
        fs::create_directories(work);
        for (const char* name : {"de_DE", "ps_AF"}) {
            const std::string command = "localedef -i " + std::string(name) + " -f UTF-8 '" +
                                        (work / (std::string(name) + ".UTF-8")).string() + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) {
                fs::remove_all(work, ec);
                return std::string();
            }
        }
        fs::rename(work, target, ec);
        fs::remove_all(work, ec);  // another process got there first
        return target.string();
    }();
    return dir;
}

TEST(LocaleDecimalSeparator, IsTheFullStopWithoutALocale) {
    lumbra_test::ScopedEnvironment env;
    UnsetLocaleVariables(env);
    EXPECT_EQ(rtl::LocaleDecimalSeparator(), '.');
    env.Set("LC_ALL", "C");
    EXPECT_EQ(rtl::LocaleDecimalSeparator(), '.');
    env.Set("LC_ALL", "C.UTF-8");
    EXPECT_EQ(rtl::LocaleDecimalSeparator(), '.');
    env.Set("LC_ALL", "xx_NOWHERE.UTF-8");  // a locale the machine does not have
    EXPECT_EQ(rtl::LocaleDecimalSeparator(), '.');
}

struct EnvCase {
    const char* lcAll;
    const char* lcNumeric;
    const char* lang;
    char separator;
};

TEST(LocaleDecimalSeparator, FollowsLcAllThenLcNumericThenLang) {
    const std::string dir = TestLocaleDir();
    if (dir.empty())
        GTEST_SKIP() << "localedef could not compile de_DE and ps_AF (package locales missing?)";
    const EnvCase cases[] = {
        {"de_DE.UTF-8", nullptr, nullptr, ','}, {nullptr, "de_DE.UTF-8", nullptr, ','},
        {nullptr, nullptr, "de_DE.UTF-8", ','}, {"C", "de_DE.UTF-8", "de_DE.UTF-8", '.'},
        {"de_DE.UTF-8", "C", "C", ','},         {nullptr, "C", "de_DE.UTF-8", '.'},
        {"", "de_DE.UTF-8", nullptr, ','},       // an empty variable counts as unset
        {"ps_AF.UTF-8", nullptr, nullptr, '.'},  // U+066B is two bytes in UTF-8
    };
    for (const EnvCase& c : cases) {
        lumbra_test::ScopedEnvironment env;
        UnsetLocaleVariables(env);
        env.Set("LOCPATH", dir);
        if (c.lcAll)
            env.Set("LC_ALL", c.lcAll);
        if (c.lcNumeric)
            env.Set("LC_NUMERIC", c.lcNumeric);
        if (c.lang)
            env.Set("LANG", c.lang);
        EXPECT_EQ(rtl::LocaleDecimalSeparator(), c.separator)
            << "LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)") << " LC_NUMERIC=" << (c.lcNumeric ? c.lcNumeric : "(unset)")
            << " LANG=" << (c.lang ? c.lang : "(unset)");
    }
}

TEST(LocaleDecimalSeparator, LeavesTheProcessLocaleAlone) {
    const std::string dir = TestLocaleDir();
    if (dir.empty())
        GTEST_SKIP() << "localedef could not compile de_DE";
    const std::string before = std::setlocale(LC_ALL, nullptr);
    lumbra_test::ScopedEnvironment env;
    UnsetLocaleVariables(env);
    env.Set("LOCPATH", dir);
    env.Set("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(rtl::LocaleDecimalSeparator(), ',');
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    EXPECT_EQ(std::localeconv()->decimal_point, std::string("."));
}

}  // namespace
