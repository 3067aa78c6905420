// The expression parser: one routine per precedence level over the source text.
#include "script/compiler/ExpressionParser.h"

#include <cstring>

#include "platform/ShiftJis.h"
#include "script/ScriptTexts.h"
#include "script/compiler/CompileError.h"
#include "script/compiler/FunctionCall.h"
#include "script/compiler/Scanner.h"
#include "script/compiler/UntypedNodes.h"
#include "script/compiler/VariableReference.h"
#include "script/nodes/ConstantExpression.h"

namespace {

// Depth of the nested constructs being parsed right now, and whether the construct that
// went too deep has been reported: the alternatives tried while the parse unwinds would
// meet the limit again.
int g_nesting = 0;
bool g_nestingReported = false;

// Runs one nested parse, unless the nesting is already as deep as allowed: then Error3005
// at `at` (once per outermost expression) and null. The enclosing constructs then fail as
// after any syntax error.
template <class Parse>
const char* Nested(const char* at, Parse parse) {
    // The test comes before the count is raised, so a refused parse leaves g_nesting as it was,
    // and exactly kMaxExpressionNesting constructs can be open at once. This bounds the recursion
    // of the parser itself.
    if (g_nesting >= kMaxExpressionNesting) {
        if (!g_nestingReported) ReportCompileError(at, kErrorTooDeep);
        g_nestingReported = true;
        return nullptr;
    }
    ++g_nesting;
    const char* result = parse();
    // The flag is cleared only when the outermost nested construct closes. Until then a second
    // attempt at the same text, such as the cast that ParseCast tries after ParseUnary failed,
    // meets the limit silently.
    if (--g_nesting == 0) g_nestingReported = false;
    return result;
}

// False after Error3005 at `at` when a node over these children would be too tall.
bool HeightFits(const char* at, CExpression* a, CExpression* b = nullptr,
                CExpression* c = nullptr) {
    // Nested does not see this growth: a chain such as a + b + c is parsed in a loop at one
    // nesting depth, while its tree gets taller on the left with each operator. Callers test
    // before they make the node.
    if (HeightAbove(a, b, c) <= kMaxNodeHeight) return true;
    ReportCompileError(at, kErrorTooDeep);
    return false;
}

// Answers null so that a caller can report and fail in a single return statement.
const char* ReportExpected(const char* at, char expected) {
    ReportCompileError(at, kErrorExpected, expected, DescribeToken(at));
    return nullptr;
}

// Plain comparisons work for any byte: a Shift-JIS byte, which can be negative as a char, is
// simply no digit.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

using NewBinary = CExpression* (*)(const char*, CExpression*, CExpression*);
using Level = const char* (*)(const char*, CExpression*&);

struct BinaryOperator {
    const char* text;
    // Keeps a short operator from taking the front of a longer one that belongs to another level,
    // as & would with && or &=.
    const char* notFollowedBy;  // bytes that must not stand right behind the text
    NewBinary make;
};

// One left-associative level: operands from the next tighter level, joined by the first
// operator of the table that stands at the cursor.
template <size_t N>
const char* ParseLeftAssociative(const char* p, CExpression*& node, Level operand,
                                 const BinaryOperator (&operators)[N]) {
    // The tree grows through left: for a - b - c it is a, then (a - b), then ((a - b) - c). A
    // missing right operand fails the whole level; there is no falling back to the part already
    // read, and node is written only on success.
    CExpression* left = nullptr;
    const char* q = operand(p, left);
    if (q == nullptr) return nullptr;
    for (;;) {
        const BinaryOperator* taken = nullptr;
        const char* behind = nullptr;
        for (const BinaryOperator& op : operators) {
            behind = MatchText(q, op.text);
            // The test for the terminator is needed because strchr also finds the terminating zero
            // of its string; without it an operator that ends the text would count as followed by
            // a forbidden byte.
            if (behind != nullptr && (*behind == '\0' || !std::strchr(op.notFollowedBy, *behind))) {
                taken = &op;
                break;
            }
        }
        // An operator of a looser level, a closing bracket or the end of the text stops the loop
        // here and is left for the caller to judge.
        if (taken == nullptr) break;
        const char* r = SkipSpace(behind);
        if (r == nullptr) return nullptr;
        CExpression* right = nullptr;
        const char* next = operand(r, right);
        if (next == nullptr || !HeightFits(q, left, right)) return nullptr;
        left = taken->make(q, left, right);
        q = next;
    }
    node = left;
    return q;
}

}  // namespace

// The loosest level, joining assignments from left to right with the comma operator. As with the
// other levels, the answer is the position behind the construct and its blanks, or null on
// failure; callers must go by that answer and not by node. Argument lists call ParseAssignment
// instead, so that their commas separate arguments.
const char* ParseExpression(const char* p, CExpression*& node) {
    CExpression* left = nullptr;
    const char* q = ParseAssignment(p, left);
    if (q == nullptr) return nullptr;
    while (*q == ',') {
        const char* comma = q;
        const char* r = SkipSpace(q + 1);
        if (r == nullptr) return nullptr;
        CExpression* right = nullptr;
        const char* next = ParseAssignment(r, right);
        if (next == nullptr) {
            ReportCompileError(comma, kErrorSyntaxComma);
            return nullptr;
        }
        if (!HeightFits(comma, left, right)) return nullptr;
        left = NewCommaOperator(comma, left, right);
        q = next;
    }
    node = left;
    return q;
}

// The left side is read as a conditional expression and is not tested here for being assignable.
// The right side recurses into this same level, which groups to the right: a = b = c becomes a =
// (b = c).
const char* ParseAssignment(const char* p, CExpression*& node) {
    // The plain = can stand first because a == never gets this far: the equality level has already
    // taken it. The compound forms arrive whole because the tighter levels refuse an operator with
    // = right behind it.
    static const struct {
        const char* text;
        NewBinary make;
    } kAssignments[] = {
        {"=", NewAssignOperator},
        {"*=", NewMultiplyAssignOperator},
        {"/=", NewDivideAssignOperator},
        {"%=", NewModuloAssignOperator},
        {"+=", NewAddAssignOperator},
        {"-=", NewSubtractAssignOperator},
        {"<<=", NewShiftLeftAssignOperator},
        {">>=", NewShiftRightAssignOperator},
        {"&=", NewAndAssignOperator},
        {"^=", NewXorAssignOperator},
        {"|=", NewOrAssignOperator},
    };
    CExpression* left = nullptr;
    const char* q = ParseConditional(p, left);
    if (q == nullptr) return nullptr;
    for (const auto& op : kAssignments) {
        const char* behind = MatchText(q, op.text);
        if (behind == nullptr) continue;
        const char* r = SkipSpace(behind);
        if (r == nullptr) return nullptr;
        CExpression* right = nullptr;
        const char* next = Nested(q, [&] { return ParseAssignment(r, right); });
        if (next == nullptr || !HeightFits(q, left, right)) return nullptr;
        node = op.make(q, left, right);
        return next;
    }
    node = left;
    return q;
}

// The middle part is a full expression, commas included, while the last part is an assignment. So
// a ? b : c = d is a ? b : (c = d), and a ? b : c ? d : e is a ? b : (c ? d : e).
const char* ParseConditional(const char* p, CExpression*& node) {
    CExpression* condition = nullptr;
    const char* q = ParseLogicalOr(p, condition);
    if (q == nullptr) return nullptr;
    if (*q != '?') {
        node = condition;
        return q;
    }
    const char* question = q;
    const char* r = SkipSpace(q + 1);
    if (r == nullptr) return nullptr;
    CExpression* then = nullptr;
    const char* m = Nested(question, [&] { return ParseExpression(r, then); });
    // A missing colon fails without a message of its own; the caller that sees the null reports in
    // its own terms.
    if (m == nullptr || *m != ':') return nullptr;
    const char* e = SkipSpace(m + 1);
    if (e == nullptr) return nullptr;
    CExpression* otherwise = nullptr;
    const char* next = Nested(question, [&] { return ParseAssignment(e, otherwise); });
    if (next == nullptr || !HeightFits(question, condition, then, otherwise)) return nullptr;
    node = NewTrinomialOperator(question, condition, then, otherwise);
    return next;
}

// Reads at the conditional level, so neither a top-level comma nor an assignment is taken, and
// hands back the folded tree. On failure node keeps its old value.
const char* ParseConstantExpression(const char* p, CExpression*& node) {
    CExpression* parsed = nullptr;
    const char* q = ParseConditional(p, parsed);
    if (q == nullptr) return nullptr;
    if (!parsed->IsConstant()) {
        ReportCompileError(p, kErrorNotConstant);
        // The rejected tree is dropped here at once, and the test guards the delete so that it
        // only reaches a node that is still live.
        if (IsLiveScriptObject(parsed)) delete parsed;
        return nullptr;
    }
    // From here on only the result of Optimize counts, not the parsed tree. A null means that
    // folding failed, and it is passed on without a further message.
    CExpression* folded = parsed->Optimize();
    if (folded == nullptr) return nullptr;
    node = folded;
    return q;
}

const char* ParseLogicalOr(const char* p, CExpression*& node) {
    static const BinaryOperator kOperators[] = {{"||", "", NewLogicalOrOperator}};
    return ParseLeftAssociative(p, node, ParseLogicalAnd, kOperators);
}

// Operands come from ParseXor, the loosest of the three bitwise levels, so a && b ^ c is a && (b ^
// c).
const char* ParseLogicalAnd(const char* p, CExpression*& node) {
    static const BinaryOperator kOperators[] = {{"&&", "", NewLogicalAndOperator}};
    return ParseLeftAssociative(p, node, ParseXor, kOperators);
}

// The bitwise operators bind & tightest, then |, then ^: a ^ b | c is a ^ (b | c).
const char* ParseXor(const char* p, CExpression*& node) {
    static const BinaryOperator kOperators[] = {{"^", "=", NewXorOperator}};
    return ParseLeftAssociative(p, node, ParseOr, kOperators);
}

const char* ParseOr(const char* p, CExpression*& node) {
    // Without the | in the second column, a || b would lose its first | to this level, and the
    // parse would then fail on the operand "| b".
    static const BinaryOperator kOperators[] = {{"|", "|=", NewOrOperator}};
    return ParseLeftAssociative(p, node, ParseAnd, kOperators);
}

const char* ParseAnd(const char* p, CExpression*& node) {
    // Refusing a second & matters more than it seems: in a && b this level would otherwise take
    // one & and read "& b" as the address of b, giving a & (&b) with no error. The = leaves &= to
    // the assignment level.
    static const BinaryOperator kOperators[] = {{"&", "&=", NewAndOperator}};
    return ParseLeftAssociative(p, node, ParseEquality, kOperators);
}

// Equality binds tighter than the bitwise operators, so a & b == c is a & (b == c). Chains group
// to the left: a == b == c compares the result of a == b with c.
const char* ParseEquality(const char* p, CExpression*& node) {
    static const BinaryOperator kOperators[] = {{"==", "", NewEqualOperator},
                                                {"!=", "", NewNotEqualOperator}};
    return ParseLeftAssociative(p, node, ParseRelational, kOperators);
}

// A < or > that begins <<= or >>= is left to the assignment level (the shift level has
// taken every other << and >>).
const char* ParseRelational(const char* p, CExpression*& node) {
    // The order of the rows matters. The first match wins and < does not refuse a following =, so
    // with < ahead of <= the text a <= b would be split into < and an operand starting with =.
    static const BinaryOperator kOperators[] = {{"<=", "", NewLessEqualOperator},
                                                {">=", "", NewGreaterEqualOperator},
                                                {"<", "<", NewLessOperator},
                                                {">", ">", NewGreaterOperator}};
    return ParseLeftAssociative(p, node, ParseShift, kOperators);
}

const char* ParseShift(const char* p, CExpression*& node) {
    // For a <<= 2 the = behind << makes this level stop at a, and the relational level refuses the
    // < because another < follows, so the operator reaches ParseAssignment intact.
    static const BinaryOperator kOperators[] = {{"<<", "=", NewShiftLeftOperator},
                                                {">>", "=", NewShiftRightOperator}};
    return ParseLeftAssociative(p, node, ParseAdditive, kOperators);
}

const char* ParseAdditive(const char* p, CExpression*& node) {
    // The increment forms need no guard here, since ParsePostfix has already taken a ++ or -- that
    // directly follows the operand: a+++b is (a++) + b.
    static const BinaryOperator kOperators[] = {{"+", "=", NewAddOperator},
                                                {"-", "=", NewSubtractOperator}};
    return ParseLeftAssociative(p, node, ParseMultiplicative, kOperators);
}

const char* ParseMultiplicative(const char* p, CExpression*& node) {
    static const BinaryOperator kOperators[] = {{"*", "=", NewMultiplyOperator},
                                                {"/", "=", NewDivideOperator},
                                                {"%", "=", NewModuloOperator}};
    return ParseLeftAssociative(p, node, ParseCast, kOperators);
}

// The unary reading is tried first. For (int)x it fails, because the text in the parentheses is no
// expression, and only then is the parenthesis read again as a type. A parse that failed for
// another reason also comes through here and ends at one of the tests below.
const char* ParseCast(const char* p, CExpression*& node) {
    if (const char* q = ParseUnary(p, node)) return q;
    // Only the six type words make a cast, so a parenthesised expression never does.
    if (*p != '(') return nullptr;
    const char* r = SkipSpace(p + 1);
    if (r == nullptr) return nullptr;
    TypeCode type = TYPE_VOID;
    const char* s = ParseTypeName(r, type);
    if (s == nullptr) return nullptr;
    s = ParsePointerStars(s, type);
    if (s == nullptr) return nullptr;
    if (*s != ')') return ReportExpected(s, ')');
    const char* t = SkipSpace(s + 1);
    if (t == nullptr) return nullptr;
    CExpression* operand = nullptr;
    // The operand is again at cast level, so casts can be chained, as in (int)(float)x, while in
    // (int)a * b only a is converted.
    const char* next = Nested(p, [&] { return ParseCast(t, operand); });
    if (next == nullptr || !HeightFits(p, operand)) return nullptr;
    node = NewCastOperator(p, operand, type);
    return next;
}

namespace {

using NewUnary = CExpression* (*)(const char*, CExpression*);

// sizeof: of a unary expression, or of a type name with an optional [count].
const char* ParseSizeof(const char* p, const char* behindWord, CExpression*& node) {
    const char* r = SkipSpace(behindWord);
    if (r == nullptr) return nullptr;
    CExpression* operand = nullptr;
    // The expression reading goes first, so sizeof (a) is handled here as a parenthesised
    // expression. sizeof (int) fails this attempt and goes on to the type form below. As the
    // operand is unary and not a cast, sizeof (int)x ends behind the parenthesis and leaves x to
    // the caller.
    if (const char* q = Nested(p, [&] { return ParseUnary(r, operand); })) {
        if (!HeightFits(p, operand)) return nullptr;
        node = NewSizeofOperator(p, operand);
        return q;
    }
    if (*r != '(') {
        ReportCompileError(p, kErrorSizeofOperand);
        return nullptr;
    }
    const char* s = SkipSpace(r + 1);
    if (s == nullptr) return nullptr;
    TypeCode type = TYPE_VOID;
    const char* t = ParseTypeName(s, type);
    if (t == nullptr) return nullptr;
    t = ParsePointerStars(t, type);
    if (t == nullptr) return nullptr;
    // Stands for a type without brackets, so both forms share the call to CreateSizeofType.
    int count = 1;
    if (*t == '[') {
        const char* behindBracket = t + 1;
        const char* u = SkipSpace(behindBracket);
        if (u == nullptr) return nullptr;
        CExpression* size = nullptr;
        // The count must be known now, as the whole sizeof of a type turns into a constant. When
        // the count is not constant, the message from ParseConstantExpression comes first and the
        // one below follows it.
        t = Nested(behindBracket, [&] { return ParseConstantExpression(u, size); });
        if (t == nullptr) {
            ReportCompileError(behindBracket, kErrorSizeofCount);
            return nullptr;
        }
        if (size->type != TYPE_CHAR && size->type != TYPE_INT) {
            ReportCompileError(behindBracket, kErrorSizeofCountType);
            return nullptr;
        }
        count = size->EvaluateConstant();
        if (*t != ']') return ReportExpected(t, ']');
        t = SkipSpace(t + 1);
        if (t == nullptr) return nullptr;
    }
    if (*t != ')') return ReportExpected(t, ')');
    const char* next = SkipSpace(t + 1);
    if (next == nullptr) return nullptr;
    // For sizeof(char*[3]) this gets the pointer type and the count 3. A null answer fails the
    // parse and leaves node untouched.
    CExpression* constant = CreateSizeofType(p, type, count);
    if (constant == nullptr) return nullptr;
    node = constant;
    return next;
}

}  // namespace

const char* ParseUnary(const char* p, CExpression*& node) {
    // Trying postfix first makes the prefix operators apply to the finished operand: -a[0] is
    // -(a[0]), and *p++ is *(p++). No primary starts with a prefix operator, so the order hides
    // none of them.
    if (const char* q = ParsePostfix(p, node)) return q;

    NewUnary make = nullptr;
    // Most prefix operators accept a cast behind them, as in -(int)x. The two-character ones
    // narrow this to ParseUnary, so ++(int)x does not parse.
    Level operandLevel = ParseCast;
    const char* behind = nullptr;
    // Must be tested before the single characters, or ++a would be read as +(+a).
    if ((behind = MatchText(p, "++")) != nullptr) {
        make = NewPreIncrementOperator;
        operandLevel = ParseUnary;
    } else if ((behind = MatchText(p, "--")) != nullptr) {
        make = NewPreDecrementOperator;
        operandLevel = ParseUnary;
    } else {
        // At the end of the text this points behind the terminator, but it is never read then: no
        // case matches and make stays null.
        behind = p + 1;
        switch (*p) {
            case '&':
                // A && is never two address operators. With a blank between them, as in & &a, each
                // one is taken on its own.
                make = p[1] == '&' ? nullptr : NewAddressOperator;
                break;
            case '*':
                make = NewIndirectionOperator;
                break;
            case '+':
                make = NewUnaryPlusOperator;
                break;
            case '-':
                make = NewNegateOperator;
                break;
            case '~':
                make = NewComplementOperator;
                break;
            case '!':
                make = NewNotOperator;
                break;
            default:
                break;
        }
    }
    if (make != nullptr) {
        const char* r = SkipSpace(behind);
        if (r == nullptr) return nullptr;
        CExpression* operand = nullptr;
        const char* next = Nested(p, [&] { return operandLevel(r, operand); });
        if (next == nullptr || !HeightFits(p, operand)) return nullptr;
        node = make(p, operand);
        return next;
    }
    if (const char* word = MatchWord(p, "sizeof")) return ParseSizeof(p, word, node);
    return nullptr;
}

// Suffixes are applied in a loop, from the inside out: a[0][1]++ becomes the subscript by 0, then
// the subscript by 1 over it, then the increment over both. Each round wraps current in a new
// node, so the height is tested each time although the nesting does not grow.
const char* ParsePostfix(const char* p, CExpression*& node) {
    CExpression* current = nullptr;
    const char* q = ParsePrimary(p, current);
    if (q == nullptr) return nullptr;
    for (;;) {
        if (*q == '[') {
            const char* bracket = q;
            const char* r = SkipSpace(q + 1);
            if (r == nullptr) return nullptr;
            CExpression* index = nullptr;
            // The index is a full expression, so a[b, c] is one subscript holding a comma
            // operator, not two indices.
            const char* s = Nested(bracket, [&] { return ParseExpression(r, index); });
            if (s == nullptr || !HeightFits(bracket, current, index)) return nullptr;
            current = NewSubscriptOperator(bracket, current, index);
            if (*s != ']') return ReportExpected(s, ']');
            q = SkipSpace(s + 1);
        } else if (q[0] == '+' && q[1] == '+') {
            if (!HeightFits(q, current)) return nullptr;
            current = NewPostIncrementOperator(q, current);
            q = SkipSpace(q + 2);
        } else if (q[0] == '-' && q[1] == '-') {
            if (!HeightFits(q, current)) return nullptr;
            current = NewPostDecrementOperator(q, current);
            q = SkipSpace(q + 2);
        } else {
            node = current;
            return q;
        }
        // One test serves the three suffix branches, each of which ends with a SkipSpace that can
        // fail.
        if (q == nullptr) return nullptr;
    }
}

namespace {

// Arguments are parsed one by one at assignment level: f(a, b) passes two, while f((a, b)) passes
// one comma expression. The node exists before its arguments and is handed out only at the end, so
// after a failure the caller never receives a half-filled call.
const char* ParseCall(const char* p, const CString& name, const char* open, CExpression*& node) {
    CFunctionCall* call = NewFunctionCall(p, name);
    const char* q = SkipSpace(open + 1);
    if (q == nullptr) return nullptr;
    if (*q != ')') {
        CExpression* argument = nullptr;
        const char* s = Nested(q, [&] { return ParseAssignment(q, argument); });
        if (s == nullptr) return ReportExpected(q, ')');
        call->AddArgument(argument);
        while (*s == ',') {
            const char* comma = s;
            const char* t = SkipSpace(s + 1);
            if (t == nullptr) return nullptr;
            const char* u = Nested(comma, [&] { return ParseAssignment(t, argument); });
            if (u == nullptr) {
                // This also covers a list that ends with a comma: in f(a,) no argument starts at
                // the parenthesis, and the message points at the comma.
                ReportCompileError(comma, kErrorSyntaxComma);
                return nullptr;
            }
            call->AddArgument(argument);
            s = u;
        }
        // The height is read from the call itself once the whole list has been added, so one test
        // covers any number of arguments.
        if (call->height > kMaxNodeHeight) {
            ReportCompileError(p, kErrorTooDeep);
            return nullptr;
        }
        if (*s != ')') return ReportExpected(s, ')');
        // Brings both paths together: with or without arguments, q now stands on the closing
        // parenthesis.
        q = s;
    }
    const char* next = SkipSpace(q + 1);
    if (next == nullptr) return nullptr;
    node = call;
    return next;
}

// A number literal at `p`: its end and its kind, or null when none starts there.
const char* ParseNumber(const char* p, CExpression*& node) {
    // A sign is not part of a literal: -5 is the negation operator over the constant 5. The
    // constant classes receive the range of the source text, and the value is not computed here.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        if (!IsHexDigit(p[2])) return nullptr;  // "0x" without a digit is no number
        const char* end = p + 2;
        while (IsHexDigit(*end)) ++end;
        node = new CIntConstant(p, end);
        return end;
    }
    const char* end = p;
    while (IsDigit(*end)) ++end;
    // Without a period the literal is an integer, and an f behind it is not taken: 1f ends after
    // the 1. No digit and no period means that no number starts here.
    if (*end != '.') {
        if (end == p) return nullptr;
        node = new CIntConstant(p, end);
        return end;
    }
    // A fraction: digits and a period, or a period where the literal starts, then any
    // number of digits, none included.
    ++end;
    while (IsDigit(*end)) ++end;
    // The suffix chooses the type: 1.5f is a float and 1.5 a double. Exponents are not read, so
    // 1.5e3 ends behind the 5.
    if (*end == 'f' || *end == 'F') {
        ++end;
        node = new CFloatConstant(p, end);
    } else {
        node = new CDoubleConstant(p, end);
    }
    return end;
}

// A string literal at the opening quote: the end of its text (the closing quote), or null.
const char* ScanString(const char* p) {
    // Escapes are only stepped over so that the right quote is found; the text itself is not
    // changed. A literal that runs into the end of the source fails without a message here.
    const char* q = p + 1;
    for (;;) {
        if (*q == '\0') return nullptr;
        // Skipping the pair as a unit keeps a doubled backslash from hiding the closing quote: in
        // "a\\" the second backslash belongs to the first, and the quote behind it ends the
        // string.
        if (q[0] == '\\' && (q[1] == '"' || q[1] == '\\')) {
            q += 2;
        } else if (q[0] == '\\' && q[1] == '\r' && q[2] == '\n') {
            // A backslash continues the literal only before a carriage return and line feed
            // together. Before a lone line feed it is an ordinary character, and the line feed is
            // then reported as an error.
            q += 3;
        } else if (*q == '\r' || *q == '\n') {
            ReportCompileError(q, kErrorMultilineString);
            return nullptr;
        } else if (*q == '"') {
            return q;
        } else {
            // One character: a trail byte equal to a backslash or quote is no escape.
            q = CharNext(q);
        }
    }
}

}  // namespace

const char* ParsePrimary(const char* p, CExpression*& node) {
    // ParseIdentifier without its copies: the name's text is made once, and only for a name.
    // Nothing else starts with an identifier character, so a reserved word fails here.
    if (const char* end = IdentifierEnd(p)) {
        const char* q = SkipSpace(end);
        if (q == nullptr || IsKeyword(p, static_cast<size_t>(end - p))) return nullptr;
        const CString name = CopyRange(p, end);
        // Blanks are already skipped, so f (x) is a call as well. This is the one place that makes
        // a call, so only a plain name can be called: in (f)(x) the second parenthesis is left
        // over.
        if (*q == '(') return ParseCall(p, name, q, node);
        node = NewVariableReference(p, name);
        return q;
    }
    CExpression* literal = nullptr;
    if (const char* end = ParseNumber(p, literal)) {
        const char* next = SkipSpace(end);
        if (next == nullptr) return nullptr;
        node = literal;
        return next;
    }
    if (*p == '"') {
        const char* close = ScanString(p);
        if (close == nullptr) return nullptr;
        const char* next = SkipSpace(close + 1);
        if (next == nullptr) return nullptr;
        // The constant covers the bytes between the quotes, without either quote.
        node = new CStringConstant(p + 1, close);
        return next;
    }
    if (*p == '(') {
        const char* r = SkipSpace(p + 1);
        if (r == nullptr) return nullptr;
        CExpression* inner = nullptr;
        const char* s = Nested(p, [&] { return ParseExpression(r, inner); });
        if (s == nullptr) return nullptr;
        if (*s != ')') return ReportExpected(s, ')');
        // Parentheses make no node of their own; they shape the tree only by what they enclose.
        // They do count as nesting while being parsed, so a deep stack of them is still refused.
        node = inner;
        return SkipSpace(s + 1);
    }
    // Nothing is reported, because the failure is often only a step: ParseUnary next tries the
    // prefix operators and sizeof, and ParseCast then tries a type in parentheses.
    return nullptr;
}
