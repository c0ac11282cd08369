// The growing text behind the in-memory serializer, against a plain string edited alike.
#include "serialisation/TextBuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace gorvik {
namespace {

TEST(TextBufferTest, EditsMatchAPlainStringOnRandomSteps) {
    std::mt19937 random(31);
    std::uniform_int_distribution<int> step(0, 9);
    // Pieces up to well past the first growth, and now and then one larger than all held so far.
    std::uniform_int_distribution<size_t> length(0, 600);
    for (int round = 0; round < 50; ++round) {
        TTextBuffer buffer;
        std::string plain;
        for (int n = 0; n < 300; ++n) {
            std::string piece(step(random) == 0 ? plain.size() + length(random) : length(random), ' ');
            for (char& c : piece)
                c = static_cast<char>('a' + random() % 26);
            switch (step(random)) {
            case 0:
                buffer.clear();
                plain.clear();
                break;
            case 1:
                buffer.assign(piece);
                plain.assign(piece);
                break;
            default:
                buffer += piece;
                plain += piece;
            }
            ASSERT_EQ(std::string_view(buffer), plain) << "round " << round << " step " << n;
            ASSERT_EQ(buffer.size(), plain.size());
            ASSERT_EQ(buffer.empty(), plain.empty());
        }
        // A moved buffer takes the text along and leaves an empty one behind.
        TTextBuffer moved(std::move(buffer));
        ASSERT_EQ(std::string_view(moved), plain);
        ASSERT_TRUE(buffer.empty());
        buffer = std::move(moved);
        ASSERT_EQ(std::string_view(buffer), plain);
    }
}

TEST(TextBufferTest, RoomMadeAheadKeepsTheTextAndTakesTheWritesInPlace) {
    struct TCase {
        std::string Start;
        size_t Room;
    };
    const TCase cases[] = {{"", 1}, {"", 300}, {"held", 4}, {"held", 5}, {std::string(700, 'x'), 5000}};
    for (const TCase& c : cases) {
        TTextBuffer buffer(c.Start);
        buffer.reserve(c.Room);
        ASSERT_EQ(std::string_view(buffer), c.Start) << c.Room;
        const char* const storage = buffer.data();
        std::string plain = c.Start;
        while (plain.size() < c.Room) {
            buffer += "y";
            plain += "y";
        }
        // Written up to the room made: the text never moved.
        EXPECT_EQ(std::string_view(buffer), plain) << c.Room;
        if (c.Room > c.Start.size()) {
            EXPECT_EQ(buffer.data(), storage) << c.Room;
        }
    }
}

} // namespace
} // namespace gorvik
