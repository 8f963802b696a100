/*
 * Checks that a platform::Param is empty, a 64-bit integer or a text, and that reading it as the
 * wrong kind gives a neutral value instead of an error: Int() yields 0 and Text() an empty string.
 * Values of other copyable types go in through Param::Of and come back through As<T>(), which
 * gives a null pointer unless T matches the stored type.
 */
#include "platform/Param.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Param;

TEST(Param, HoldsNothingAnIntegerOrAText) {
    struct Case {
        const char* name;
        Param param;
        bool isInt;
        bool isText;
        std::int64_t integer;
        std::string text;
    };
    // A typed null pointer counts as text, an empty one, while the bare nullptr in the table makes
    // an empty Param.
    const char* noText = nullptr;
    const Case cases[] = {
        {"nothing", Param{}, false, false, 0, ""},
        {"null", nullptr, false, false, 0, ""},
        {"int", 101, true, false, 101, ""},
        {"negative", -1, true, false, -1, ""},
        {"64-bit", std::numeric_limits<std::int64_t>::min(), true, false, std::numeric_limits<std::int64_t>::min(), ""},
        {"unsigned", 0x7EAu, true, false, 0x7EA, ""},
        {"bool", true, true, false, 1, ""},
        {"literal", "B0101", false, true, 0, "B0101"},
        {"string", std::string("词"), false, true, 0, "词"},
        {"null text", noText, false, true, 0, ""},
        {"digits stay text", "42", false, true, 0, "42"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.param.IsInt(), c.isInt) << c.name;
        EXPECT_EQ(c.param.IsText(), c.isText) << c.name;
        EXPECT_EQ(c.param.IsEmpty(), !c.isInt && !c.isText) << c.name;
        EXPECT_EQ(c.param.Int(), c.integer) << c.name;
        EXPECT_EQ(c.param.Text(), c.text) << c.name;
    }
}

struct Progress {
    std::string code;
    std::vector<int> percents;
};

TEST(Param, CarriesAnyCopyableValueWithItsType) {
    Param p = Param::Of(Progress{"B01", {10, 20}});
    ASSERT_NE(p.As<Progress>(), nullptr);
    EXPECT_EQ(p.As<Progress>()->code, "B01");
    EXPECT_EQ(p.As<int>(), nullptr);
    EXPECT_EQ(p.Int(), 0);
    EXPECT_EQ(p.Text(), "");

    Param copy = p;
    EXPECT_NE(copy.As<Progress>(), p.As<Progress>()) << "a copy owns its own value";
    EXPECT_EQ(copy.As<Progress>()->percents, (std::vector<int>{10, 20}));

    auto shared = std::make_shared<const std::string>("move-only payloads travel as shared_ptr");
    // As gives a pointer to the stored shared_ptr, so the first star reaches the shared_ptr and
    // the second the string.
    EXPECT_EQ(*(*Param::Of(shared).As<std::shared_ptr<const std::string>>()), *shared);
}

TEST(Param, IntegersAndTextsReadBackThroughAsToo) {
    EXPECT_EQ(*Param(5).As<std::int64_t>(), 5);
    // Of(5) is handed an int but stores a std::int64_t, just as the constructor does.
    EXPECT_EQ(*Param::Of(5).As<std::int64_t>(), 5);
    EXPECT_EQ(*Param::Of(std::string("x")).As<std::string>(), "x");
    EXPECT_EQ(Param("x").As<std::int64_t>(), nullptr);
    EXPECT_EQ(Param(5).As<std::string>(), nullptr);
}

}  // namespace
