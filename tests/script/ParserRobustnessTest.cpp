// Damaged sources: every prefix of a valid program and seeded byte mutations parse and tear
// down cleanly (the sanitizers watch for faults and leaks).
#include <gtest/gtest.h>

#include <string>

#include "ModuleFixture.h"
#include "ScriptSourceGenerator.h"

namespace {

using ParserRobustnessTest = ModuleTest;

TEST_F(ParserRobustnessTest, GeneratedProgramsAreValid) {
    const SourceProfile profiles[] = {
        SourceProfile::Typical,   SourceProfile::ManyDeclarations, SourceProfile::HugeFunction,
        SourceProfile::BigSwitch, SourceProfile::CommentsOnly,     SourceProfile::NearLimits,
    };
    for (SourceProfile profile : profiles) {
        Reset();
        // A new generator with the same seed for each profile, so a text does not depend on the
        // profiles tried before it.
        ScriptSourceGenerator generator(7);
        CompileText(generator.Generate(profile, 20000));
        EXPECT_EQ(Codes(), "") << static_cast<int>(profile);
    }
}

TEST_F(ParserRobustnessTest, EveryPrefixParsesAndTearsDown) {
    ScriptSourceGenerator generator(1);
    const std::string program = generator.Generate(SourceProfile::Typical, 5000);
    // n runs from the empty text to the whole program. Cut texts may log what they like; Reset()
    // drops that, so the check after the loop sees the last compile alone.
    for (size_t n = 0; n <= program.size(); ++n) {
        Reset();
        CompileText(program.substr(0, n));
    }
    EXPECT_EQ(Codes(), "");  // the whole program
}

TEST_F(ParserRobustnessTest, SeededMutationsParseAndTearDown) {
    ScriptSourceGenerator generator(2);
    const std::string program = generator.Generate(SourceProfile::Typical, 5000);
    uint32_t state = 12345;
    auto next = [&state] {
        // A fixed start gives the same damage on every run. The shift drops the low bits, which
        // repeat soonest in such a generator.
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int round = 0; round < 1000; ++round) {
        std::string text = program;
        const int edits = 1 + next() % 8;
        for (int e = 0; e < edits; ++e) {
            const size_t at = next() % text.size();
            switch (next() % 3) {
                case 0:
                    text[at] = static_cast<char>(next());
                    break;
                case 1:
                    // Takes out 1 to 16 bytes, fewer at the end of the text.
                    text.erase(at, 1 + next() % 16);
                    break;
                default:
                    text.insert(at, 1, "{}();:,=*#\"/"[next() % 12]);
                    break;
            }
            // The next edit takes a position modulo the size, which must not be zero.
            if (text.empty()) text.push_back('x');
        }
        Reset();
        CompileText(text);
    }
}

}  // namespace
