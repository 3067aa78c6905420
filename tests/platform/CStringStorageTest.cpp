// CString's storage: short texts inside the object, longer ones in a buffer of their own that
// grows by doubling; copies, moves, adopted buffers, reloads and the number texts.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "tests/platform/CoreTestSupport.h"

namespace {

// Runs CString beside a std::string model and checks that text, length and terminator agree
// whichever storage holds the characters. Most tests loop over lengths on both sides of kInline
// and over targets that already hold an empty, short or long text, since the old storage decides
// what an assignment must release or reuse. ExpectText is the common check after each step;
// Letters builds the model texts. The last tests compare number texts with snprintf, first on
// chosen edge values and then on seeded random bits.
constexpr int kInline = CString::kInlineCapacity;

// Compares addresses only: the text counts as inside when its first character lies within the
// bytes of the object itself.
bool HeldInside(const CString& s) {
    auto begin = reinterpret_cast<const char*>(&s);
    return s.text >= begin && s.text < begin + sizeof s;
}

// The text is what the model says, NUL-terminated, with the right length.
void ExpectText(const CString& s, const std::string& want, const std::string& what) {
    // ASSERT_NE leaves only this helper, which keeps strlen off a null pointer; the calling test
    // goes on.
    ASSERT_NE(s.text, nullptr) << what;
    EXPECT_EQ(s.length, static_cast<int32_t>(want.size())) << what;
    // The text is read up to its first NUL while length is compared with the full model, so a
    // stray NUL or a stale count each shows up on its own.
    EXPECT_EQ(std::string(s.text, std::strlen(s.text)), want) << what;
}

// The alphabet restarts after 26 characters: Letters(28) ends in "zab". Neighbouring characters
// differ, so a text copied from the wrong offset doesn't pass.
std::string Letters(int n, char first = 'a') {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(first + i % 26);
    return s;
}

TEST(CStringStorage, TextsAroundTheInlineLimit) {
    for (const int n : {0, 1, kInline - 1, kInline, kInline + 1, kInline + 2, 2 * kInline, 100}) {
        const std::string want = Letters(n);
        const std::string what = "length " + std::to_string(n);
        const CString s(want.c_str());
        ExpectText(s, want, what);
        // The limit counts characters without the NUL: a text of exactly kInline still lies
        // inside, and one more character moves it out.
        EXPECT_EQ(HeldInside(s), n <= kInline) << what;

        CString copy(s);
        ExpectText(copy, want, what);
        EXPECT_NE(copy.text, s.text) << what;  // copies are deep
        // The empty text is left out because its only byte is the NUL, and overwriting that would
        // leave the copy unterminated.
        if (n > 0) copy.text[0] = 'X';
        ExpectText(s, want, what);

        // The same source is assigned over a long old text and then over a one-letter one, so both
        // kinds of target storage meet each length.
        CString assigned("old text that is longer than the inline buffer");
        assigned = s;
        ExpectText(assigned, want, what);
        CString shortOld("o");
        shortOld = s;
        ExpectText(shortOld, want, what);

        CString source(s);
        const CString moved(std::move(source));
        ExpectText(moved, want, what);
        CString target("x");
        CString source2(s);
        target = std::move(source2);
        ExpectText(target, want, what);
        source = "again";  // a moved-from text takes a new value
        source2 += CString("again");
        ExpectText(source, "again", what);
        // What source2 holds after being moved from isn't pinned down, only that after an append
        // its length matches its terminator.
        EXPECT_EQ(source2.length, static_cast<int32_t>(std::strlen(source2.text))) << what;
    }
}

TEST(CStringStorage, AppendingGrowsAcrossTheLimitAndShrinksBackByAssignment) {
    CString s;
    std::string model;
    // Counts the changes of address. Ten doublings from a single character already reach 1024, so
    // the bound checked after the loop leaves room for the first step out of the object.
    int buffers = 0;
    const char* last = s.text;
    for (int i = 0; i < 1000; ++i) {
        const char piece[2] = {static_cast<char>('a' + i % 26), '\0'};
        s += CString(piece);
        model += piece;
        if (s.text != last) ++buffers;
        last = s.text;
        ExpectText(s, model, "after " + std::to_string(i + 1) + " appends");
        // Without this stop, one wrong append would be reported again on each later round.
        if (::testing::Test::HasFailure()) return;
    }
    // The buffer doubles: a thousand appends move the text a handful of times, not each time.
    EXPECT_LE(buffers, 12);

    // Shorter texts reuse the buffer; each is whole, and so is a long one after it.
    for (const int n : {kInline + 1, kInline, 3, 0, 500, 2000, 1}) {
        // Capitals differ from the lower-case text the loop above left behind, so leftovers of it
        // would be seen.
        const std::string want = Letters(n, 'A');
        // The right side is a temporary, so this takes the move assignment; the Assign below
        // copies from a plain C string instead.
        s = CString(want.c_str());
        ExpectText(s, want, "assigned length " + std::to_string(n));
        s.Assign(want.c_str());
        ExpectText(s, want, "Assign of length " + std::to_string(n));
        // One more digit shows that length and terminator are right after the change of size: the
        // append has to land directly behind the n letters.
        s += 7;
        ExpectText(s, want + "7", "appended to length " + std::to_string(n));
    }
}

TEST(CStringStorage, SelfAssignmentAndSelfAppendOnBothSidesOfTheLimit) {
    for (const int n : {0, 1, 7, 8, kInline, kInline + 1, 40}) {
        const std::string base = Letters(n);
        const std::string what = "length " + std::to_string(n);
        CString s(base.c_str());
        // The const reference makes the next line a copy assignment whose source and target are
        // one object.
        const CString& same = s;
        s = same;
        ExpectText(s, base, what);
        // Source and target share one buffer. If growing freed the old text before both halves
        // were copied, the second half would be read from released memory.
        s += s;
        ExpectText(s, base + base, what);
        s = s + s;
        ExpectText(s, base + base + base + base, what);
        // A text inside the string's own buffer, shorter and at its start.
        s.Assign(s.text + n);
        ExpectText(s, base + base + base, what);
        // Here source and target are the same address, and the text must come through unchanged.
        s.Assign(s.text);
        ExpectText(s, base + base + base, what);
        CString t(base.c_str());
        // Moving a string into itself must keep the text; a move that first released the target
        // would lose it.
        CString& alias = t;
        t = std::move(alias);
        ExpectText(t, base, what);
    }
}

TEST(CStringStorage, CopiesAndMovesInAGrowingVector) {
    std::vector<CString> texts;
    std::vector<std::string> model;
    for (int i = 0; i < 300; ++i) {
        // The first letter runs from 'a' to 'g', so long texts go past 'z', up to byte 103 + 25 =
        // 128. None of these bytes is NUL, so the C string keeps its whole length.
        const std::string want = Letters(i % 40, static_cast<char>('a' + i % 7));
        const CString s(want.c_str());
        // The three branches fill the vector by copy, by move and by construction in place, while
        // its growth keeps relocating the elements already there.
        if (i % 3 == 0) {
            texts.push_back(s);
        } else if (i % 3 == 1) {
            CString temp(s);
            texts.push_back(std::move(temp));
        } else {
            texts.emplace_back(want.c_str());
        }
        model.push_back(want);
    }
    std::vector<CString> copies = texts;
    texts.erase(texts.begin(), texts.begin() + 100);  // moves every later text down
    // After the erase, element i is the one that was pushed as i + 100.
    for (size_t i = 0; i < texts.size(); ++i) ExpectText(texts[i], model[i + 100], "moved");
    for (size_t i = 0; i < copies.size(); ++i) ExpectText(copies[i], model[i], "copied");
    std::vector<CString> taken = std::move(copies);
    // The moved-from vector is filled again from taken, so its strings must be independent copies.
    copies = taken;
    for (size_t i = 0; i < copies.size(); ++i) ExpectText(copies[i], model[i], "copied back");
}

// A stale length (a NUL written inside the text): copies count anew, assignments keep the
// length given. A move gives what the matching copy gives.
TEST(CStringStorage, MovesGiveWhatCopiesGive) {
    for (const int n : {4, kInline, 40}) {
        const std::string what = "length " + std::to_string(n);
        // Assign sets the length to n, then the NUL at index 2 cuts the visible text to two
        // characters while length stays n. It needs n > 2, which the three lengths keep.
        auto stale = [n](CString& s) {
            s.Assign(Letters(n).c_str());
            s.text[2] = '\0';
        };
        // Two equal strings are prepared because a move may change its source, so one object can't
        // serve both the copy and the move.
        CString a, b;
        stale(a);
        stale(b);
        const CString copied(a);
        const CString moved(std::move(b));
        EXPECT_STREQ(moved.text, copied.text) << what;
        EXPECT_EQ(moved.length, copied.length) << what;
        EXPECT_EQ(copied.length, 2) << what;

        CString c, d;
        stale(c);
        stale(d);
        CString copyAssigned("zz"), moveAssigned("zz");
        copyAssigned = c;
        moveAssigned = std::move(d);
        // Compares all n + 1 bytes, including those behind the inner NUL; a string comparison
        // would stop at index 2 and miss a lost tail.
        EXPECT_EQ(std::memcmp(moveAssigned.text, copyAssigned.text, size_t(n) + 1), 0) << what;
        EXPECT_EQ(moveAssigned.length, copyAssigned.length) << what;
        EXPECT_EQ(copyAssigned.length, n) << what;
    }
}

TEST(CStringStorage, AdoptedAndWorkBuffers) {
    for (const int n : {0, 3, kInline, kInline + 1, 64}) {
        const std::string want = Letters(n);
        const std::string what = "length " + std::to_string(n);
        char* buffer = new char[size_t(n) + 1];
        std::memcpy(buffer, want.c_str(), size_t(n) + 1);
        // The string takes over the new[] buffer, which is why the test never deletes it. Even a
        // text short enough for the inline storage stays in the given buffer, as the pointer check
        // shows.
        CString adopted(n, buffer);
        EXPECT_EQ(adopted.text, buffer) << what;
        ExpectText(adopted, want, what);
        adopted += CString("0123456789");  // the adopted buffer has no room beyond its text
        ExpectText(adopted, want + "0123456789", what);
        // A null buffer asks for a work buffer: length claims n at once while the text starts with
        // a NUL, and the caller fills it afterwards.
        CString again(n, nullptr);
        EXPECT_EQ(again.length, n) << what;
        EXPECT_EQ(again.text[0], '\0') << what;
        std::memcpy(again.text, want.c_str(), size_t(n) + 1);  // room for len bytes and a NUL
        // The length is set again from the filled text, because the append below relies on it.
        again.length = static_cast<int32_t>(std::strlen(again.text));
        again += again;
        ExpectText(again, want + want, what);
        // The target owns an adopted buffer of its own here, so the move has to replace a separate
        // buffer although its text is only three characters long.
        CString short3(3, new char[4]{'x', 'y', 'z', '\0'});
        short3 = std::move(adopted);
        ExpectText(short3, want + "0123456789", what);
        CString taker(3, new char[4]{'x', 'y', 'z', '\0'});
        taker = std::move(again);
        ExpectText(taker, want + want, what);
    }
}

// An edit that answers a fixed text, as GetText does: a new[] buffer the caller takes over.
class CFixedEdit final : public CEditWindow {
public:
    explicit CFixedEdit(std::string text) : text_(std::move(text)) {}
    // Each call hands out a fresh buffer that the caller must release with delete[]; length may be
    // null when it isn't wanted.
    char* GetText(int* length) override {
        char* buffer = new char[text_.size() + 1];
        std::memcpy(buffer, text_.c_str(), text_.size() + 1);
        if (length != nullptr) *length = static_cast<int>(text_.size());
        return buffer;
    }

private:
    std::string text_;
};

TEST(CStringStorage, TextTakenFromAnEditOverEveryKindOfBuffer) {
    for (const int n : {0, 2, kInline, kInline + 1, 50}) {
        CFixedEdit edit(Letters(n));
        for (const char* before : {"", "old", "an old text longer than the inline one"}) {
            const std::string what = "length " + std::to_string(n) + " over \"" + before + "\"";
            CString s(before);
            s.AssignFromEdit(edit);
            ExpectText(s, Letters(n), what);
            s += CString("+tail");  // the taken buffer holds the text and its NUL only
            ExpectText(s, Letters(n) + "+tail", what);
            // The second take replaces a buffer that the append may have enlarged.
            s.AssignFromEdit(edit);
            const CString copy(s);
            // Changing s after the copy shows that the copy doesn't share the buffer taken from
            // the edit.
            s = CString("x");
            ExpectText(copy, Letters(n), what);
            ExpectText(s, "x", what);
        }
    }
}

TEST(CStringStorage, ReloadOverEveryKindOfBuffer) {
    TempProject project;
    // Four stored texts lie one behind the other, and each Load continues where the last one
    // stopped. The fourth claims 9 bytes but only one follows.
    Bytes good;
    PutText(good, "ab");
    PutText(good, Letters(40));
    PutText(good, "");
    PutU32(good, 9);  // damaged: the text runs past the end
    good.push_back('q');
    for (const char* before : {"", "old", "an old text longer than the inline one"}) {
        CDataFile in;
        ASSERT_TRUE(OpenBytes(project, in, good));
        CString s(before);
        const std::string what = std::string("over \"") + before + "\"";
        ASSERT_TRUE(s.Load(in)) << what;
        ExpectText(s, "ab", what);
        ASSERT_TRUE(s.Load(in)) << what;
        ExpectText(s, Letters(40), what);
        s += s;  // the loaded buffer holds what it claims
        ExpectText(s, Letters(40) + Letters(40), what);
        ASSERT_TRUE(s.Load(in)) << what;
        ExpectText(s, "", what);
        // A text of 30 characters goes in first, so the empty result below can only come from the
        // failed Load.
        s = CString(Letters(30).c_str());
        EXPECT_FALSE(s.Load(in)) << what;
        ExpectText(s, "", what);
        s += CString("after");
        ExpectText(s, "after", what);
    }
}

TEST(CStringStorage, TextsTooLongToCountAreAllocationFailures) {
    // The largest int32_t leaves no room to count the NUL, and a negative length is refused in the
    // same way.
    EXPECT_THROW(CString(std::numeric_limits<int32_t>::max(), nullptr), std::bad_alloc);
    EXPECT_THROW(CString(-1, nullptr), std::bad_alloc);
    // A length one below the limit claimed over a short buffer: the limit is checked before a
    // byte is copied or allocated.
    for (const char* text : {"abc", "a text longer than the inline buffer"}) {
        CString huge(text);
        const int32_t real = huge.length;
        // Adding "xy" would give the limit plus one. Adding 5 gives one character and lands
        // exactly on the limit, which the constructor above refuses too.
        huge.length = std::numeric_limits<int32_t>::max() - 1;
        EXPECT_THROW(huge + CString("xy"), std::bad_alloc) << text;
        EXPECT_THROW(huge + 5, std::bad_alloc) << text;
        EXPECT_THROW(huge += CString("xy"), std::bad_alloc) << text;
        EXPECT_THROW(huge += 5, std::bad_alloc) << text;
        // A refused append must leave the string as it was, both length and text.
        EXPECT_EQ(huge.length, std::numeric_limits<int32_t>::max() - 1) << text;
        EXPECT_STREQ(huge.text, text) << text;
        // The true length goes back before huge is destroyed, so the false claim doesn't outlive
        // the checks.
        huge.length = real;
    }
}

std::string Printed(const char* format, double value) {
    // The size has to cover the longest "%f" text: -DBL_MAX takes a sign, 309 digits, a point and
    // six decimals, 317 characters plus the NUL.
    char buf[CString::kNumberTextSize];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Every way a number becomes text writes what the C library's format writes.
void ExpectIntText(int value) {
    char want[32];
    std::snprintf(want, sizeof want, "%d", value);
    char out[CString::kNumberTextSize];
    EXPECT_EQ(CString::FormatInt(out, value), static_cast<int>(std::strlen(want))) << want;
    EXPECT_STREQ(out, want);
    EXPECT_STREQ(CString(value).text, want);
    EXPECT_STREQ((CString("=") + value).text, (std::string("=") + want).c_str());
    CString s;
    // Assignment replaces the empty text and += adds the same number behind it: 42 gives "4242"
    // with length 4.
    s = value;
    s += value;
    EXPECT_STREQ(s.text, (std::string(want) + want).c_str());
    EXPECT_EQ(s.length, static_cast<int32_t>(2 * std::strlen(want)));
}

void ExpectAddrText(uint32_t bits) {
    char want[32];
    std::snprintf(want, sizeof want, "%08X", bits);
    char out[CString::kNumberTextSize];
    EXPECT_EQ(CString::FormatAddr(out, ScriptAddr{bits}), 8) << want;
    EXPECT_STREQ(out, want);
    // Joining is used instead of constructing from the address, because the null address alone
    // becomes a special text, while joined it gives eight zeros.
    EXPECT_STREQ((CString("") + ScriptAddr{bits}).text, want);
}

void ExpectDoubleText(double value) {
    const std::string want = Printed("%f", value);
    char out[CString::kNumberTextSize];
    EXPECT_EQ(CString::FormatDouble(out, value), static_cast<int>(want.size())) << want;
    EXPECT_EQ(std::string(out), want) << std::hexfloat << value;
}

uint32_t Random32() {
    uint32_t bits = 0;
    // The first draw is shifted by 30 bits in all, so its two lowest bits reach the top of the
    // word; with two draws those positions would depend on how wide a draw is.
    for (int i = 0; i < 3; ++i) bits = (bits << 15) ^ static_cast<uint32_t>(NextRandom());
    return bits;
}

uint64_t Random64() {
    return (uint64_t{Random32()} << 32) ^ Random32();
}

TEST(CStringStorage, IntegerAndAddressTextsAreThePrintedOnes) {
    const int ints[] = {0,           1,           -1,         9,           10,
                        -10,         99,          100,        -999,        1000,
                        123456789,   1 << 30,     INT_MAX,    INT_MAX - 1, INT_MIN,
                        INT_MIN + 1, -1000000000, 1000000000, 999999999,   -999999999};
    for (const int v : ints) ExpectIntText(v);
    for (const uint32_t bits :
         {0u, 1u, 0xFu, 0x10u, 0xABCDEFu, 0x7FFFFFFFu, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        ExpectAddrText(bits);
    }
    // A fixed seed repeats the same numbers on every run, so a failure can be reproduced.
    SeedRandom(36);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t bits = Random32() >> (i % 32);  // every magnitude
        ExpectIntText(static_cast<int>(bits));
        // Halving first keeps the value within INT_MAX, so the negation can't overflow as it would
        // for INT_MIN.
        ExpectIntText(-static_cast<int>(bits >> 1));
        ExpectAddrText(bits);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(CStringStorage, FixedTextsOfDoublesAreThePrintedOnes) {
    // A tie goes to the even digit: 0.0078125 prints as 0.007812, while 0.0234375 prints as
    // 0.023438.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.5,
                             1.5,
                             2.5,
                             0.1,
                             2.0 / 3.0,
                             1e-7,
                             -1e-7,
                             4e-7,
                             5e-7,
                             6e-7,
                             0.0000005,
                             0.0000015,
                             0.0000025,
                             0.0078125,  // ties at the sixth decimal: to even
                             0.0234375,
                             1.0000005,
                             999999.9999995,
                             1e15,
                             1e16,
                             1e22,
                             1e23,
                             9007199254740993.0,
                             DBL_MAX,
                             -DBL_MAX,
                             DBL_MIN,
                             -DBL_MIN,
                             DBL_TRUE_MIN,
                             -DBL_TRUE_MIN,
                             DBL_EPSILON,
                             INFINITY,
                             -INFINITY,
                             NAN,
                             -NAN,
                             std::nan("1"),
                             -std::nan("0x12345"),
                             static_cast<double>(FLT_MAX),
                             2147483647.0,
                             -2147483648.0,
                             0.4999995,
                             123.4565};
    for (const double v : values) ExpectDoubleText(v);
    for (int j = 1; j < 4000; ++j) {
        // For odd j the quotient has exactly seven decimals ending in 5, a true tie; for even j it
        // has at most six and prints exactly.
        ExpectDoubleText(j / 128.0);  // exact halves of the last decimal and their neighbours
        ExpectDoubleText(-j / 256.0);
        // One step towards zero from a tie must round down, however close it lies.
        ExpectDoubleText(std::nextafter(j / 128.0, 0.0));
        // Written in decimal these look like ties, such as 0.0000015 for j = 1, but no double
        // holds them exactly: that would need 2j + 1 to be a multiple of 15625, and it stays below
        // 8000. The stored value decides the direction.
        ExpectDoubleText((2 * j + 1) / 2e6);
    }
    SeedRandom(3602);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = Random64();
        double any;
        // Copying the bytes turns the random bits into a double without a numeric conversion.
        std::memcpy(&any, &bits, sizeof any);
        ExpectDoubleText(any);  // every exponent, denormals, infinities and NaNs with payloads
        // Shifting by 11 leaves 53 bits, which a double holds exactly, and ldexp only lowers the
        // exponent, by 0 to 89. No rounding happens before the text is made.
        const double scaled =
            std::ldexp(static_cast<double>(bits >> 11), -static_cast<int>(Random32() % 90));
        ExpectDoubleText(scaled);  // numbers with digits on both sides of the point
        ExpectDoubleText(-scaled);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_STREQ(CString(-0.0).text, "-0.000000");
    EXPECT_STREQ((CString("v") + NAN).text, "vnan");
}

}  // namespace
