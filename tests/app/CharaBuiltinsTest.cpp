// The character, party and group built-ins through the real call path on a project the writer
// makes: each row a line or two of script.
#include <gtest/gtest.h>

#include "tests/app/ProjectFixture.h"
#include "world/rules/Chara.h"
#include "world/rules/CharaList.h"

namespace {

using namespace apptest::rowworld;

class CharaRows : public apptest::ProjectRowTest {};

TEST_F(CharaRows, CreateAndPut) {
    RunMain("p = CreateChara(1, 3); r = PutChara(p, 1, 1, -1, 2); GetCharaPos(p, &a, &b, 0);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalInt("a"), 1);
    EXPECT_EQ(GlobalInt("b"), 1);
}

}  // namespace
