// Base64 of keys and signatures: exact both ways, nothing loose accepted.

#include "data/common/Base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64Test, RoundTripsAndRefusesWhatIsNotBase64) {
    for (std::size_t length = 0; length < 8; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
        EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes);
    }
    EXPECT_EQ(EncodeBase64({'a', 'b'}), "YWI=");
    for (const char* bad : {"YWI", "YW=I", "Y=WI", "YWI=\n", " YWI=", "YW*=", "=YWI"}) {
        EXPECT_FALSE(DecodeBase64(bad).has_value()) << bad;
    }
}

}  // namespace
