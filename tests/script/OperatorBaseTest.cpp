// The check pass of the one- and two-operand bases: order, failure, folding and ownership.
#include <gtest/gtest.h>

#include "tests/script/TestNodes.h"

namespace {

class OperatorBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        CFailingNode::reports = 0;
        CUntypedIntLeaf::optimized = 0;
    }
    void TearDown() override {
        DeleteScriptObjects();
        EXPECT_EQ(g_scriptObjects, nullptr);
    }
};

TEST_F(OperatorBaseTest, AConstantPairFoldsIntoOneConstant) {
    CExpression* sum =
        (new CTestUntypedAdd(TYPE_VOID, nullptr, new CIntConstant(TYPE_INT, nullptr, 1),
                             new CIntConstant(TYPE_INT, nullptr, 2)))
            ->Optimize();
    auto* constant = dynamic_cast<CIntConstant*>(sum);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->value, 3);
    delete sum;
    EXPECT_EQ(g_scriptObjects, nullptr);  // the operands went with the folded node
}

TEST_F(OperatorBaseTest, AVariableOperandStaysAnOperatorNode) {
    CExpression* sum =
        (new CTestUntypedAdd(TYPE_VOID, nullptr, new CIntConstant(TYPE_INT, nullptr, 1),
                             new CUntypedIntLeaf(41)))
            ->Optimize();
    ASSERT_NE(dynamic_cast<CTestAdd*>(sum), nullptr);
    EXPECT_FALSE(sum->IsConstant());
    EXPECT_EQ(sum->EvaluateInt(), 42);
    // A typed node optimises again through its resolver.
    sum = sum->Optimize();
    ASSERT_NE(dynamic_cast<CTestAdd*>(sum), nullptr);
    EXPECT_EQ(sum->EvaluateInt(), 42);
}

TEST_F(OperatorBaseTest, TheRightOperandIsCheckedWhenTheLeftFails) {
    EXPECT_EQ(
        (new CTestUntypedAdd(TYPE_VOID, nullptr, new CFailingNode, new CFailingNode))->Optimize(),
        nullptr);
    EXPECT_EQ(CFailingNode::reports, 2);
    EXPECT_EQ((new CTestUntypedAdd(TYPE_VOID, nullptr, new CFailingNode, new CUntypedIntLeaf(1)))
                  ->Optimize(),
              nullptr);
    EXPECT_EQ(CUntypedIntLeaf::optimized, 1);
    EXPECT_EQ(g_scriptObjects, nullptr);  // the surviving operand went with the node
}

TEST_F(OperatorBaseTest, NullPropagatesThroughNestedNodes) {
    CExpression* tree = new CTestUntypedNegate(
        TYPE_VOID, nullptr,
        new CTestUntypedAdd(TYPE_VOID, nullptr, new CUntypedIntLeaf(1),
                            new CTestUntypedNegate(TYPE_VOID, nullptr, new CFailingNode)));
    EXPECT_EQ(tree->Optimize(), nullptr);
    EXPECT_EQ(CFailingNode::reports, 1);
    EXPECT_EQ(g_scriptObjects, nullptr);
}

TEST_F(OperatorBaseTest, ARefusingResolverLeavesTheOperandsToBeDeletedOnce) {
    // A double operand: the test resolver refuses it and answers null.
    CExpression* sum = new CTestUntypedAdd(TYPE_VOID, nullptr, new CUntypedIntLeaf(1),
                                           new CDoubleConstant(TYPE_DOUBLE, nullptr, 1.0));
    EXPECT_EQ(sum->Optimize(), nullptr);
    EXPECT_EQ(g_scriptObjects, nullptr);
}

// After a partial check pass some nodes are gone; deleting the whole list still deletes each
// remaining node once (AddressSanitizer reports any second deletion).
TEST_F(OperatorBaseTest, BulkDeletionAfterPartialOptimisation) {
    CExpression* good =
        new CTestUntypedAdd(TYPE_VOID, nullptr, new CUntypedIntLeaf(1), new CUntypedIntLeaf(2));
    CExpression* bad =
        new CTestUntypedAdd(TYPE_VOID, nullptr, new CUntypedIntLeaf(3), new CFailingNode);
    CExpression* untouched = new CTestUntypedNegate(TYPE_VOID, nullptr, new CUntypedIntLeaf(4));
    CExpression* typed = good->Optimize();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(bad->Optimize(), nullptr);
    (void)untouched;
    DeleteScriptObjects();  // typed, its operands, untouched and its operand
}

TEST_F(OperatorBaseTest, AnOperandDeletedThroughTheListIsLeftAlone) {
    CIntConstant* operand = new CIntConstant(TYPE_INT, nullptr, 5);
    CTestNegate* negate = new CTestNegate(TYPE_INT, nullptr, nullptr);
    negate->operand = operand;  // made before its operand is deleted first below
    delete operand;
    delete negate;  // must not touch the deleted operand
    CTestAdd* sum = new CTestAdd(TYPE_INT, nullptr, nullptr, nullptr);
    sum->left = new CIntConstant(TYPE_INT, nullptr, 1);
    sum->right = new CIntConstant(TYPE_INT, nullptr, 2);
    DeleteScriptObjects();  // newest first: the operands go before the node
}

TEST_F(OperatorBaseTest, UnaryNodesFoldAndEvaluate) {
    CExpression* folded =
        (new CTestUntypedNegate(TYPE_VOID, nullptr, new CIntConstant(TYPE_INT, nullptr, 3)))
            ->Optimize();
    ASSERT_NE(dynamic_cast<CIntConstant*>(folded), nullptr);
    EXPECT_EQ(folded->EvaluateInt(), -3);
    CExpression* negate =
        (new CTestUntypedNegate(TYPE_VOID, nullptr, new CUntypedIntLeaf(8)))->Optimize();
    ASSERT_NE(dynamic_cast<CTestNegate*>(negate), nullptr);
    EXPECT_FALSE(negate->IsConstant());
    EXPECT_EQ(negate->EvaluateInt(), -8);
    EXPECT_EQ((new CTestUntypedNegate(TYPE_VOID, nullptr, nullptr))->Optimize(), nullptr);
}

// Any pointer kind stands where a pointer operand is declared.
class CTestPointerDifference final
    : public CBinomialOperator<Kind::Int, Kind::IntPointer, Kind::IntPointer> {
public:
    using CBinomialOperator::CBinomialOperator;
    int32_t Evaluate() override {
        return int32_t(left->Evaluate() - right->Evaluate()) /
               int32_t(KindTraits<Kind::IntPointer>::kElementSize);
    }
    const char* GetOperatorName() override { return "-"; }
    CExpression* Rebuild() override { return nullptr; }
};

TEST_F(OperatorBaseTest, PointerOperandsTakeAnyPointerKind) {
    CTestPointerDifference difference(TYPE_INT, nullptr,
                                      new CTestLeaf<Kind::Pointer>(TYPE_INT + 1, 0x10020),
                                      new CTestLeaf<Kind::CharPointer>(TYPE_INT + 1, 0x10010));
    EXPECT_EQ(difference.EvaluateInt(), 4);
}

}  // namespace
