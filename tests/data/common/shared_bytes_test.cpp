#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "data/common/SharedBytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A block as a file reader makes it, watched so a test sees when it goes.
struct WatchedBlock {
    std::shared_ptr<std::uint8_t[]> block;
    // Doesn't keep the block alive, so expired() tells when the last owner has gone.
    std::weak_ptr<std::uint8_t[]> watch;

    // The members are set in the order of their declaration, so block must stay declared before
    // watch.
    explicit WatchedBlock(const Bytes& bytes) : block(std::make_shared<std::uint8_t[]>(bytes.size())), watch(block) {
        std::memcpy(block.get(), bytes.data(), bytes.size());
    }
};

TEST(SharedBytes, ViewKeepsItsBlockUntilTheLastViewGoes) {
    // The 9 at each end lies outside both views, so a view that starts or ends one byte off would
    // show it.
    WatchedBlock file(Bytes{9, 1, 2, 3, 4, 9});
    SharedBytes first(file.block, file.block.get() + 1, 2);
    SharedBytes second(file.block, file.block.get() + 3, 2);
    file.block.reset();

    EXPECT_EQ(first, (Bytes{1, 2}));
    EXPECT_EQ(second, (Bytes{3, 4}));
    first.clear();
    EXPECT_TRUE(first.empty());
    EXPECT_FALSE(file.watch.expired()) << "the other view still looks at the block";
    SharedBytes shared = second;  // a copy shares the bytes
    // Three steps let go of the block in turn: first is cleared, second is overwritten, and
    // shared, the last owner, is cleared below.
    second = SharedBytes();
    EXPECT_EQ(shared, (Bytes{3, 4}));
    shared.clear();
    EXPECT_TRUE(file.watch.expired());
}

TEST(SharedBytes, CopyHasABufferOfItsOwnAndLetsTheBlockGo) {
    WatchedBlock file(Bytes{7, 8, 9});
    // The view is a temporary that ends with this statement, so after the reset only the copy
    // could still hold the block, and it must not.
    SharedBytes copy = SharedBytes(file.block, file.block.get() + 1, 2).Copy();
    file.block.reset();
    EXPECT_TRUE(file.watch.expired());
    EXPECT_EQ(copy, (Bytes{8, 9}));
}

TEST(SharedBytes, EmptyViewKeepsNoBlock) {
    WatchedBlock file(Bytes{1});
    // A view of no bytes has no need of its block; holding it would keep a whole file in memory
    // for nothing.
    SharedBytes none(file.block, file.block.get(), 0);
    file.block.reset();
    EXPECT_TRUE(file.watch.expired());
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.begin(), none.end());
}

TEST(SharedBytes, VectorIsTakenWithoutACopy) {
    Bytes bytes(1000, 5);
    // Taken before the move, so that the same address afterwards proves the vector's buffer was
    // handed over.
    const std::uint8_t* buffer = bytes.data();
    SharedBytes sound(std::move(bytes));
    EXPECT_EQ(sound.data(), buffer);
    EXPECT_EQ(sound.size(), 1000u);
}

TEST(SharedBytes, WaysToFillIt) {
    const Bytes source{4, 0, 6};
    struct Case {
        const char* name;
        SharedBytes bytes;
        Bytes expected;
    };
    SharedBytes repeated;
    repeated.assign(4, 0xAB);
    SharedBytes range;
    range.assign(source.begin() + 1, source.end());
    SharedBytes emptied{1, 2};
    // Assigning zero bytes must also drop the two that were there.
    emptied.assign(0, 1);
    const Case cases[] = {
        {"list", SharedBytes{1, 0, 2}, {1, 0, 2}},
        {"copied vector", SharedBytes(source), source},
        {"count times a value", repeated, {0xAB, 0xAB, 0xAB, 0xAB}},
        {"iterator range", range, {0, 6}},
        {"nothing", emptied, {}},
        {"empty list", SharedBytes{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bytes, c.expected) << c.name;
        EXPECT_EQ(c.bytes.size(), c.expected.size()) << c.name;
        EXPECT_EQ(c.bytes.empty(), c.expected.empty()) << c.name;
        EXPECT_EQ(c.bytes.ToVector(), c.expected) << c.name;
    }
}

TEST(SharedBytes, EqualityComparesBytesNotBuffers) {
    struct Case {
        Bytes a;
        Bytes b;
        bool equal;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, true},
        {{1, 2, 3}, {1, 2}, false},
        {{1, 2}, {1, 2, 3}, false},
        {{1, 0, 3}, {1, 2, 3}, false},
        {{}, {}, true},
        {{}, {0}, false},
    };
    for (const Case& c : cases) {
        const SharedBytes a(c.a);
        const SharedBytes b(c.b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a == c.b, c.equal);
        // The vector stands on the left here, so the comparison has to work with the view as
        // either operand.
        EXPECT_EQ(c.b == a, c.equal);  // either order
    }
}

}  // namespace
