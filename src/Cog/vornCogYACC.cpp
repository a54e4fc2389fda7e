/*
 * Turns script source text into a tree of opcode nodes for the code generator. vornCogYACC_Restart
 * must set the input first; vornCogYACC_Parse then builds a Parser, which pulls tokens one at a
 * time through vornCogYACC_Lex and leaves the finished tree in vornCogYACC_root. The scanner fills
 * one buffer from the file on demand, and symbols, labels and nodes come from the vornCogParse
 * functions. Scanner state, the token value and the line number are globals, so only one script
 * can be parsed at a time. An error in either half sticks: the first one is reported and the parse
 * returns 1 with a null root.
 */
#include "vornCogYACC.h"

#include "vornCogVM.h"

#include "stdCore.h"
#include "stdString.h"

#include <bit>
#include <cstdlib>
#include <cstring>

// The payload of the token last returned by vornCogYACC_Lex: an int, the bits of a flex or a
// symbol id in word[0], or the bits of three floats for a vector. The next call overwrites it, so
// the parser keeps its own copy.
vornCogTokenValue vornCogYACC_value;
// The line the scanner has reached. It can be ahead of the token the parser is looking at, which
// is why Parser stores a line with each token.
int vornCogYACC_line = 1;
vornCogNode* vornCogYACC_root = nullptr;

namespace
{
// Scanner ------------------------------------------------------------------------------------------

constexpr int PEEK_EOF = -1;
// Both failures lie below PEEK_EOF and real bytes are 0 to 255. Callers rely on that order: c >= 0
// means a byte, c < PEEK_EOF means the token must be given up.
constexpr int PEEK_FAILED = -2;   // the read failed (message printed)
constexpr int PEEK_OVERFLOW = -3; // the token being scanned does not fit in the buffer

stdFile_t inputFile = 0;
// Bytes are unsigned so that a character above 127 cannot be mistaken for one of the negative peek
// results.
unsigned char buffer[VORNCOGYACC_BUFFER_SIZE];
// Tokens are addressed as offsets from here, never by a pointer kept across a Peek, because Peek
// may move the bytes and reset this to 0.
size_t position = 0; // the current token starts here
size_t filled = 0;   // bytes of buffer holding input
bool atEof = false;
bool ended = false; // the end token was handed out: nothing more is read
bool scannerFailed = false;
// Shared by every token that needs terminated text, so the contents last only until the next
// CopyToken. The extra byte leaves room for the terminator after a token that fills the buffer.
char scratch[VORNCOGYACC_BUFFER_SIZE + 1]; // a token's text, terminated

void Report(const char* what, int line)
{
    STD_REPORT(printError, "PARSER %s: line %d.", what, line);
}

// Sets the flag that makes every later vornCogYACC_Lex return the failed token, so scanning never
// resumes in the middle of a broken token.
void ScannerFail(const char* what)
{
    Report(what, vornCogYACC_line);
    scannerFailed = true;
}

// The byte k places after the token start, reading more input as needed. The unread tail moves to the
// front of the buffer first, so only a token longer than the whole buffer can overflow it.
int Peek(size_t k)
{
    // One read may bring fewer bytes than are needed, so the loop goes on until the byte is there,
    // the input ends or the buffer is full.
    while (position + k >= filled)
    {
        if (atEof) return PEEK_EOF;
        if (position > 0)
        {
            std::memmove(buffer, buffer + position, filled - position);
            filled -= position;
            position = 0;
        }
        // The token now starts at 0, so a full buffer means the token itself takes up all of it
        // and no more can be read without losing its start.
        if (filled >= sizeof buffer) return PEEK_OVERFLOW;
        size_t request = sizeof buffer - filled;
        if (request > static_cast<size_t>(VORNCOGYACC_READ_SIZE)) request = VORNCOGYACC_READ_SIZE;
        const size_t got = inputFile ? stdCore_host->fileRead(inputFile, buffer + filled, request) : 0;
        // A count larger than the request can't be a real length, so it is taken as a failed read;
        // adding it to filled would run past the buffer. With no input file the count is 0, which
        // reads as an empty script.
        if (got > request)
        {
            ScannerFail("input read failed");
            return PEEK_FAILED;
        }
        if (got == 0) atEof = true;
        filled += got;
    }
    return buffer[position + k];
}

// Takes an int so that the negative peek results can be passed straight in; they are in none of
// the ranges.
bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}
bool IsLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsHexDigit(int c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Only for a character that IsHexDigit accepts. Setting bit 0x20 makes a letter lower case: 'F'
// (0x46) becomes 'f' (0x66), and 'f' - 'a' + 10 gives 15.
int HexValue(int c)
{
    return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Reports the overflow or read failure a peek ran into, in the terms of the token being scanned.
int PeekFailure(int peeked, const char* overflowText)
{
    // Only the overflow is reported here, since Peek has already printed a message for a failed
    // read.
    if (peeked == PEEK_OVERFLOW) ScannerFail(overflowText);
    return VORNCOG_TOKEN_FAILED;
}

// from and to are offsets from the token start, with to exclusive. The range must already have
// been reached by Peek, as the bytes are copied without a check.
const char* CopyToken(size_t from, size_t to)
{
    const size_t n = to - from;
    std::memcpy(scratch, buffer + position + from, n);
    scratch[n] = '\0';
    return scratch;
}

struct tKeyword
{
    const char* text;
    int token;
};
// Compared with the lower-cased word, so keywords match in any case. "stop" gives the same token
// as "return". No grammar rule takes continue or break, so either word in a script is a syntax
// error and can't serve as a name.
constexpr tKeyword keywords[] = {
    {"if", VORNCOG_TOKEN_IF},
    {"else", VORNCOG_TOKEN_ELSE},
    {"while", VORNCOG_TOKEN_WHILE},
    {"do", VORNCOG_TOKEN_DO},
    {"for", VORNCOG_TOKEN_FOR},
    {"goto", VORNCOG_TOKEN_GOTO},
    {"continue", VORNCOG_TOKEN_CONTINUE},
    {"break", VORNCOG_TOKEN_BREAK},
    {"return", VORNCOG_TOKEN_RETURN},
    {"stop", VORNCOG_TOKEN_RETURN},
    {"call", VORNCOG_TOKEN_CALL},
    {"end", VORNCOG_TOKEN_END},
};

// The caller has already seen a letter at offset 0, so the scan starts at 1. The whole word is
// lower-cased before both the keyword search and the symbol lookup, which makes names independent
// of case: Door and DOOR reach vornCogParse_LexIdentifier as the same text.
int ScanWord()
{
    size_t k = 1;
    int c;
    while ((c = Peek(k)) >= 0 && (IsLetter(c) || IsDigit(c)))
        ++k;
    if (c < PEEK_EOF) return PeekFailure(c, "input buffer overflow");
    CopyToken(0, k);
    position += k;
    for (size_t i = 0; i < k; ++i)
        scratch[i] = stdString_LowerChar(scratch[i]);
    for (const tKeyword& keyword : keywords)
        if (std::strcmp(scratch, keyword.text) == 0)
        {
            // The word ends the script like the end of the file does: whatever follows it is never
            // scanned.
            if (keyword.token == VORNCOG_TOKEN_END) ended = true;
            return keyword.token;
        }
    vornCogYACC_value.word[0] = static_cast<uint32_t>(vornCogParse_LexIdentifier(scratch));
    return VORNCOG_TOKEN_IDENTIFIER;
}

// Numbers take the longest spelling that matches: hexadecimal after 0x, a flex when a point or an
// exponent with digits follows, else an int (octal when it starts with 0 and has more digits).
int ScanNumber()
{
    int c = Peek(1);
    if (c < PEEK_EOF) return PeekFailure(c, "input buffer overflow");
    if (Peek(0) == '0' && (c == 'x' || c == 'X'))
    {
        int d = Peek(2);
        if (d < PEEK_EOF) return PeekFailure(d, "input buffer overflow");
        // Without a hexadecimal digit after the x the number is just the 0: "0xg" falls through to
        // the decimal path, and "xg" is scanned next as a word.
        if (IsHexDigit(d))
        {
            uint32_t value = 0;
            size_t k = 2;
            while ((d = Peek(k)) >= 0 && IsHexDigit(d))
            {
                // Digits beyond eight push the highest ones out of the 32 bits. For "0x1F" the
                // value goes 0, 1, then 1 * 16 + 15 = 31.
                value = value * 16 + static_cast<uint32_t>(HexValue(d));
                ++k;
            }
            if (d < PEEK_EOF) return PeekFailure(d, "input buffer overflow");
            position += k;
            vornCogYACC_value.word[0] = value;
            return VORNCOG_TOKEN_INT;
        }
    }

    size_t k = 0;
    while ((c = Peek(k)) >= 0 && IsDigit(c))
        ++k;
    // Kept apart from k, which may move on over a point and an exponent; the integer path below
    // needs only the leading digits.
    const size_t digits = k;
    bool isFlex = false;
    if (c == '.')
    {
        int next = Peek(k + 1);
        if (next < PEEK_EOF) return PeekFailure(next, "input buffer overflow");
        // A point needs a digit on at least one side, so "5." and ".5" are both flexes.
        if (digits > 0 || IsDigit(next))
        {
            ++k;
            while ((c = Peek(k)) >= 0 && IsDigit(c))
                ++k;
            isFlex = true;
        }
    }
    if (c == 'e' || c == 'E')
    {
        // j looks ahead while k stays put, so an e without digits after it costs nothing: "3e+"
        // gives the int 3, and the e and the + are scanned afterwards as tokens of their own.
        size_t j = k + 1;
        int e = Peek(j);
        if (e == '+' || e == '-') e = Peek(++j);
        if (IsDigit(e))
        {
            while ((e = Peek(j)) >= 0 && IsDigit(e))
                ++j;
            k = j;
            isFlex = true;
        }
        // Hands a failure met while looking past the e to the check below; without it an overflow
        // inside the exponent would go unnoticed.
        c = e;
    }
    if (c < PEEK_EOF) return PeekFailure(c, "input buffer overflow");

    if (isFlex)
    {
        // The copy is needed for its terminator, because strtof would otherwise read on into the
        // bytes that follow the token.
        const float value = std::strtof(CopyToken(0, k), nullptr);
        vornCogYACC_value.word[0] = std::bit_cast<uint32_t>(value);
        position += k;
        return VORNCOG_TOKEN_FLEX;
    }
    // The digits are read directly from the buffer, as the peeks above have loaded them all and
    // nothing moves them from here on. Values too large for 32 bits wrap: 4294967297 becomes 1.
    uint32_t value = 0;
    if (digits > 1 && buffer[position] == '0')
    {
        // Stops at the first 8 or 9, yet all the digits are consumed below. "0179" gives 1 * 8 + 7
        // = 15 and the 9 is dropped; "08" gives 0.
        for (size_t i = 1; i < digits && buffer[position + i] <= '7'; ++i)
            value = value * 8 + (buffer[position + i] - '0');
    }
    else
    {
        for (size_t i = 0; i < digits; ++i)
            value = value * 10 + (buffer[position + i] - '0');
    }
    position += digits;
    vornCogYACC_value.word[0] = value;
    return VORNCOG_TOKEN_INT;
}

// A quoted literal whose closing quote never comes does not match: its opening quote is then an
// unknown character and is skipped like any other. Returns 0 in that case.
int ScanString()
{
    size_t k = 1;
    for (;;)
    {
        int c = Peek(k);
        if (c == PEEK_EOF)
        {
            // Only the quote is passed over, so the text after it is scanned again as ordinary
            // tokens.
            ++position;
            return 0;
        }
        if (c < PEEK_EOF) return PeekFailure(c, "string literal too long");
        if (c == '"') break;
        if (c == '\\')
        {
            // A backslash takes the next character with it, whatever that is, so \" doesn't close
            // the literal. The pair is only stepped over here; the text goes on to
            // vornCogParse_LexString with its backslashes still in it.
            const int escaped = Peek(k + 1);
            if (escaped == PEEK_EOF)
            {
                ++position;
                return 0;
            }
            if (escaped < PEEK_EOF) return PeekFailure(escaped, "string literal too long");
            k += 2;
        }
        else
            ++k;
    }
    // k is the offset of the closing quote. For "ab" it is 3, so the text starts one byte in with
    // length 2, and the token takes 4 bytes. The pointer leads into the scanner's buffer and the
    // text isn't terminated there, hence the length.
    const int32_t id = vornCogParse_LexString(reinterpret_cast<const char*>(buffer + position + 1), k - 1);
    position += k + 1;
    vornCogYACC_value.word[0] = static_cast<uint32_t>(id);
    return VORNCOG_TOKEN_STRING;
}

// Takes the text between two single quotes, with no escapes, and leaves its reading to
// vornCogParse_LexVector. As with a string, a missing closing quote makes the opening one an
// ignored character and the result 0.
int ScanVector()
{
    size_t k = 1;
    int c;
    while ((c = Peek(k)) >= 0 && c != '\'')
        ++k;
    if (c == PEEK_EOF)
    {
        ++position;
        return 0;
    }
    if (c < PEEK_EOF) return PeekFailure(c, "input buffer overflow");
    float vector[3];
    vornCogParse_LexVector(CopyToken(1, k), vector);
    position += k + 1;
    for (int i = 0; i < 3; ++i)
        vornCogYACC_value.word[i] = std::bit_cast<uint32_t>(vector[i]);
    return VORNCOG_TOKEN_VECTOR;
}

// A one-character token, or the two-character one when the second character follows.
int ScanOperator(int second, int pairToken)
{
    const int c = Peek(1);
    if (c < PEEK_EOF) return PeekFailure(c, "input buffer overflow");
    // Read after the Peek, which may have moved the token to the front of the buffer. At the end
    // of input c is PEEK_EOF, which equals no second character, so the single token is returned.
    const int first = buffer[position];
    if (c == second)
    {
        position += 2;
        return pairToken;
    }
    ++position;
    return first;
}

// Leaves the line break unread so that vornCogYACC_Lex counts it. Only a failed read needs
// checking: each byte is dropped as it is passed, so a comment of any length fits in the buffer.
bool SkipToLineEnd()
{
    int c;
    while ((c = Peek(0)) >= 0 && c != '\n' && c != '\r')
        ++position;
    return c != PEEK_FAILED;
}

// Parser -------------------------------------------------------------------------------------------
//
// Recursive descent over the grammar, with left recursion turned into loops. Besides the tree it keeps
// the depth a shift-reduce parser of the same grammar would have reached: one entry for the start
// state plus one for every grammar symbol of the prefix recognised so far. Each function returns with
// the depth it was entered with; a caller that goes on after a nonterminal counts it as one entry.

// Errors name the line the scanner had reached when it handed over the token in question, which is
// where a one-token-lookahead parser stands when it finds the error; the second token read ahead to
// tell a statement label from an expression must not move that line on.
struct Parser
{
    int token = 0;
    vornCogTokenValue value{};
    int line = 1;
    // True while nextToken, nextValue and nextLine hold a token that was read ahead and not yet
    // taken.
    bool hasNext = false;
    int nextToken = 0;
    vornCogTokenValue nextValue{};
    int nextLine = 1;
    // Starts at 1 for the start state's entry.
    int depth = 1;
    bool failed = false;

    // Takes the token read ahead, if there is one, before asking the scanner again; otherwise that
    // token would be lost and the order broken.
    void Advance()
    {
        if (hasNext)
        {
            token = nextToken;
            value = nextValue;
            line = nextLine;
            hasNext = false;
            return;
        }
        token = vornCogYACC_Lex();
        value = vornCogYACC_value;
        line = vornCogYACC_line;
    }

    // Reads one token further without touching the current token, its value or its line. Repeated
    // calls return the same token until Advance takes it.
    int PeekNext()
    {
        if (!hasNext)
        {
            nextToken = vornCogYACC_Lex();
            nextValue = vornCogYACC_value;
            nextLine = vornCogYACC_line;
            hasNext = true;
        }
        return nextToken;
    }

    // Reports only the first error, and none at all when the scanner gave up, since it has already
    // printed its own. The null result lets callers return the failure directly, and each level
    // above passes it on.
    std::nullptr_t Fail(const char* what)
    {
        if (!failed && token != VORNCOG_TOKEN_FAILED) Report(what, line);
        failed = true;
        return nullptr;
    }
    std::nullptr_t SyntaxError() { return Fail("syntax error"); }

    // Consumes the current token as one more stack entry. Every nested construct is entered
    // through at least one shift, so this limit also bounds how deep the functions recurse. The
    // token's value must be read before the call, because Advance replaces it.
    bool Shift()
    {
        if (depth >= VORNCOGYACC_MAX_DEPTH)
        {
            Fail("yacc stack overflow");
            return false;
        }
        ++depth;
        Advance();
        return true;
    }

    bool Expect(int expected)
    {
        if (token != expected)
        {
            SyntaxError();
            return false;
        }
        return Shift();
    }

    vornCogNode* Node(vornCogNode* left, vornCogNode* right, uint32_t opcode, int32_t operand = 0)
    {
        vornCogNode* node = vornCogParse_NewNode(left, right, opcode, operand);
        return node ? node : Fail("out of memory");
    }

    vornCogNode* Leaf(uint32_t opcode, int32_t operand = 0)
    {
        vornCogNode* node = vornCogParse_NewLeaf(opcode, operand);
        return node ? node : Fail("out of memory");
    }

    // Stands for a statement without code, so that a null node can always mean failure.
    vornCogNode* Empty() { return Leaf(VORNCOG_OP_NOP); }

    int32_t NewLabel()
    {
        const int32_t label = vornCogParse_NewLabel();
        if (!label) Fail("too many labels");
        return label;
    }

    // The exhausted check is separate from the returned label, so callers test failed after this
    // call rather than the label.
    int32_t SymbolLabel(int32_t id)
    {
        const int32_t label = vornCogParse_GetSymbolLabel(id);
        if (vornCogParse_LabelsExhausted()) Fail("too many labels");
        return label;
    }

    // Tells StatementList whether to go on. A token missing here ends the list, and it is then up
    // to the caller to accept it, as Compound does with '}', or to report it. A new kind of
    // statement has to be added both here and in Statement.
    static bool StartsStatement(int t)
    {
        switch (t)
        {
        case VORNCOG_TOKEN_IDENTIFIER:
        case VORNCOG_TOKEN_INT:
        case VORNCOG_TOKEN_FLEX:
        case VORNCOG_TOKEN_STRING:
        case VORNCOG_TOKEN_VECTOR:
        case '(':
        case '-':
        case '!':
        case '{':
        case ';':
        case VORNCOG_TOKEN_IF:
        case VORNCOG_TOKEN_WHILE:
        case VORNCOG_TOKEN_DO:
        case VORNCOG_TOKEN_FOR:
        case VORNCOG_TOKEN_GOTO:
        case VORNCOG_TOKEN_CALL:
        case VORNCOG_TOKEN_RETURN:
            return true;
        default:
            return false;
        }
    }

    // Expressions ----------------------------------------------------------------------------------

    vornCogNode* Primary()
    {
        const int base = depth;
        vornCogNode* node = nullptr;
        switch (token)
        {
        case VORNCOG_TOKEN_IDENTIFIER:
        case VORNCOG_TOKEN_STRING:
            // Names and string literals are both symbols by now, and the scanner has put the
            // symbol's id in word[0].
            node = Leaf(VORNCOG_OP_PUSHSYMBOL, static_cast<int32_t>(value.word[0]));
            break;
        case VORNCOG_TOKEN_INT:
            node = Leaf(VORNCOG_OP_PUSHINT, static_cast<int32_t>(value.word[0]));
            break;
        case VORNCOG_TOKEN_FLEX:
            // The operand carries the float's bits unchanged, not a converted number.
            node = Leaf(VORNCOG_OP_PUSHFLEX, static_cast<int32_t>(value.word[0]));
            break;
        case VORNCOG_TOKEN_VECTOR:
        {
            const float vector[3] = {std::bit_cast<float>(value.word[0]), std::bit_cast<float>(value.word[1]),
                                     std::bit_cast<float>(value.word[2])};
            node = vornCogParse_NewVectorLeaf(VORNCOG_OP_PUSHVECTOR, vector);
            if (!node) return Fail("out of memory");
            break;
        }
        case '(':
        {
            if (!Shift()) return nullptr;
            node = Expression();
            if (!node) return nullptr;
            // Two entries stand above base: the '(' and the finished expression. This branch
            // returns on its own because it has already shifted its last token, which the common
            // path below would do again.
            depth = base + 2;
            if (!Expect(')')) return nullptr;
            depth = base;
            return node;
        }
        default:
            return SyntaxError();
        }
        if (!node || !Shift()) return nullptr;
        depth = base;
        return node;
    }

    vornCogNode* Postfix()
    {
        const int base = depth;
        vornCogNode* node = Primary();
        if (!node) return nullptr;
        depth = base + 1;
        // Each turn wraps the tree built so far, so suffixes apply from left to right: a[1][2]
        // indexes the result of a[1].
        for (;;)
        {
            if (token == '[')
            {
                if (!Shift()) return nullptr;
                vornCogNode* index = Expression();
                if (!index) return nullptr;
                depth = base + 3;
                if (!Expect(']')) return nullptr;
                node = Node(node, index, VORNCOG_OP_INDEX);
            }
            else if (token == '(')
            {
                if (!Shift()) return nullptr;
                if (token == ')')
                {
                    if (!Shift()) return nullptr;
                    // Without arguments the called expression is the left child; with arguments it
                    // is the right child and the arguments are on the left.
                    node = Node(node, nullptr, VORNCOG_OP_CALLVERB);
                }
                else
                {
                    vornCogNode* arguments = ArgumentList();
                    if (!arguments) return nullptr;
                    depth = base + 3;
                    if (!Expect(')')) return nullptr;
                    node = Node(arguments, node, VORNCOG_OP_CALLVERB);
                }
            }
            else
                break;
            if (!node) return nullptr;
            depth = base + 1;
        }
        depth = base;
        return node;
    }

    // An argument list has the form of a comma expression and builds the same tree.
    vornCogNode* ArgumentList() { return Expression(); }

    vornCogNode* Unary()
    {
        const int base = depth;
        // Recurses into itself, so "-!x" becomes NEG over NOT over x. Suffixes bind tighter, so
        // "-a[1]" negates the element. The scanner has no negative numbers: "-5" is NEG over the
        // int 5.
        if (token == '-' || token == '!')
        {
            const uint32_t opcode = token == '-' ? VORNCOG_OP_NEG : VORNCOG_OP_NOT;
            if (!Shift()) return nullptr;
            vornCogNode* operand = Unary();
            if (!operand) return nullptr;
            depth = base;
            return Node(operand, nullptr, opcode);
        }
        return Postfix();
    }

    // The binary levels from the loosest (0, logical or) to the tightest (8, multiplicative).
    static uint32_t BinaryOpcode(int level, int t)
    {
        // 0 means that t is no operator of this level. That is also VORNCOG_OP_NOP, which no
        // binary operator maps to, so the two can't be confused.
        switch (level)
        {
        case 0:
            return t == VORNCOG_TOKEN_OR ? VORNCOG_OP_OR : 0;
        case 1:
            return t == VORNCOG_TOKEN_AND ? VORNCOG_OP_AND : 0;
        case 2:
            return t == '|' ? VORNCOG_OP_BITOR : 0;
        case 3:
            return t == '^' ? VORNCOG_OP_BITXOR : 0;
        case 4:
            return t == '&' ? VORNCOG_OP_BITAND : 0;
        case 5:
            return t == VORNCOG_TOKEN_EQ ? VORNCOG_OP_EQ : t == VORNCOG_TOKEN_NE ? VORNCOG_OP_NE : 0;
        case 6:
            switch (t)
            {
            case '<':
                return VORNCOG_OP_LT;
            case '>':
                return VORNCOG_OP_GT;
            case VORNCOG_TOKEN_LE:
                return VORNCOG_OP_LE;
            case VORNCOG_TOKEN_GE:
                return VORNCOG_OP_GE;
            default:
                return 0;
            }
        case 7:
            return t == '+' ? VORNCOG_OP_ADD : t == '-' ? VORNCOG_OP_SUB : 0;
        default:
            return t == '*' ? VORNCOG_OP_MUL : t == '/' ? VORNCOG_OP_DIV : t == '%' ? VORNCOG_OP_MOD : 0;
        }
    }
    static constexpr int TIGHTEST_LEVEL = 8;

    // bare: the result is a single unary with no operator of this level or tighter applied, so it may
    // still become the target of an assignment.
    vornCogNode* Binary(int level, bool* bare)
    {
        // Each level parses its operands one level tighter and loops over its own operators, which
        // makes them group to the left: 8 - 3 - 2 is (8 - 3) - 2 = 3. In 1 + 2 * 3 the level of +
        // gets 1 as its left operand, and its right operand comes back from the multiplicative
        // level as 2 * 3.
        const int base = depth;
        bool operandBare = true;
        vornCogNode* left = level == TIGHTEST_LEVEL ? Unary() : Binary(level + 1, &operandBare);
        if (!left) return nullptr;
        depth = base + 1;
        bool applied = false;
        while (const uint32_t opcode = BinaryOpcode(level, token))
        {
            if (!Shift()) return nullptr;
            // Not needed for the result: once an operator has been applied, the expression is no
            // longer bare whatever its right side was.
            bool unused;
            vornCogNode* right = level == TIGHTEST_LEVEL ? Unary() : Binary(level + 1, &unused);
            if (!right || !(left = Node(left, right, opcode))) return nullptr;
            depth = base + 1;
            applied = true;
        }
        depth = base;
        *bare = operandBare && !applied;
        return left;
    }

    vornCogNode* Assignment()
    {
        const int base = depth;
        bool bare = false;
        vornCogNode* target = Binary(0, &bare);
        if (!target) return nullptr;
        // After something like a + b the '=' is left where it is; no caller expects it there, so
        // it ends as a syntax error. A parenthesised expression counts as a single unary and
        // passes.
        if (bare && token == '=')
        {
            depth = base + 1;
            if (!Shift()) return nullptr;
            // Recursing on the right side makes chains group to the right: a = b = 3 is parsed as
            // a = (b = 3).
            vornCogNode* assigned = Assignment();
            if (!assigned) return nullptr;
            depth = base;
            // An assignment leaves nothing on the stack, so in a chain (a = b = 3) the outer one finds
            // only its own target: the inner target is not evaluated a second time (a call in its index
            // would run twice), and the outer assignment stores nothing.
            return Node(target, assigned, VORNCOG_OP_ASSIGN);
        }
        depth = base;
        return target;
    }

    vornCogNode* Expression()
    {
        const int base = depth;
        vornCogNode* list = Assignment();
        if (!list) return nullptr;
        depth = base + 1;
        // A NOP node does no work of its own and only joins two subtrees. For f(1, 2, 3) the
        // arguments become ((1, 2), 3).
        while (token == ',')
        {
            if (!Shift()) return nullptr;
            vornCogNode* next = Assignment();
            if (!next || !(list = Node(list, next, VORNCOG_OP_NOP))) return nullptr;
            depth = base + 1;
        }
        depth = base;
        return list;
    }

    // Statements -----------------------------------------------------------------------------------

    vornCogNode* ExpressionStatement()
    {
        const int base = depth;
        if (token == ';')
        {
            if (!Shift()) return nullptr;
            depth = base;
            return Empty();
        }
        vornCogNode* expression = Expression();
        if (!expression) return nullptr;
        depth = base + 1;
        if (!Expect(';')) return nullptr;
        depth = base;
        return expression;
    }

    // Entered with the name as the current token and the ':' already read ahead, which the two
    // shifts consume. The label is fetched first, while value still holds the name's id. A
    // statement must follow, so a label directly before '}' is a syntax error.
    vornCogNode* Labelled()
    {
        const int base = depth;
        const int32_t label = SymbolLabel(static_cast<int32_t>(value.word[0]));
        if (failed || !Shift() || !Shift()) return nullptr;
        vornCogNode* statement = Statement();
        if (!statement) return nullptr;
        depth = base;
        // The extra node carries the label so that one already set on the statement isn't
        // overwritten, as in "a: b: x;" where both labels are needed.
        vornCogNode* node = Node(statement, nullptr, VORNCOG_OP_NOP);
        if (node) node->labelBefore = label;
        return node;
    }

    // An empty pair of braces is handled here because StatementList requires at least one
    // statement.
    vornCogNode* Compound()
    {
        const int base = depth;
        if (!Shift()) return nullptr;
        if (token == '}')
        {
            if (!Shift()) return nullptr;
            depth = base;
            return Empty();
        }
        vornCogNode* list = StatementList();
        if (!list) return nullptr;
        depth = base + 2;
        if (!Expect('}')) return nullptr;
        depth = base;
        return list;
    }

    // Without else the layout is: condition, JZ skip, then part, skip. With else it is: condition,
    // JZ else, then part, JMP end, else part, end. An else is taken as soon as it is seen, so it
    // belongs to the nearest if before it.
    vornCogNode* If()
    {
        const int base = depth;
        const int32_t skip = NewLabel();
        if (!skip || !Shift() || !Expect('(')) return nullptr;
        vornCogNode* condition = Expression();
        if (!condition) return nullptr;
        depth = base + 3;
        if (!Expect(')')) return nullptr;
        vornCogNode* then = Statement();
        if (!then) return nullptr;
        // The five symbols so far: if, '(', the condition, ')' and the statement.
        depth = base + 5;
        if (token != VORNCOG_TOKEN_ELSE)
        {
            depth = base;
            vornCogNode* test = Node(condition, nullptr, VORNCOG_OP_JZ, skip);
            vornCogNode* node = test ? Node(test, then, VORNCOG_OP_NOP) : nullptr;
            if (node) node->labelAfter = skip;
            return node;
        }
        const int32_t elseLabel = skip;
        const int32_t endLabel = NewLabel();
        if (!endLabel || !Shift()) return nullptr;
        vornCogNode* otherwise = Statement();
        if (!otherwise) return nullptr;
        depth = base;
        vornCogNode* test = Node(condition, nullptr, VORNCOG_OP_JZ, elseLabel);
        vornCogNode* thenPart = test ? Node(then, nullptr, VORNCOG_OP_JMP, endLabel) : nullptr;
        // Wrapped in a node of its own, so that the else label can't replace a label the statement
        // already carries.
        vornCogNode* elsePart = thenPart ? Node(otherwise, nullptr, VORNCOG_OP_NOP) : nullptr;
        if (!elsePart) return nullptr;
        elsePart->labelBefore = elseLabel;
        vornCogNode* first = Node(test, thenPart, VORNCOG_OP_NOP);
        vornCogNode* node = first ? Node(first, elsePart, VORNCOG_OP_NOP) : nullptr;
        if (node) node->labelAfter = endLabel;
        return node;
    }

    // The layout is: top, condition, JZ exit, body, JMP top, exit. Both labels are taken before
    // the body is parsed, so a loop's labels are handed out ahead of those of the loops inside it.
    vornCogNode* While()
    {
        const int base = depth;
        const int32_t top = NewLabel();
        const int32_t exit = top ? NewLabel() : 0;
        if (!exit || !Shift() || !Expect('(')) return nullptr;
        vornCogNode* condition = Expression();
        if (!condition) return nullptr;
        depth = base + 3;
        if (!Expect(')')) return nullptr;
        vornCogNode* body = Statement();
        if (!body) return nullptr;
        depth = base;
        vornCogNode* test = Node(condition, nullptr, VORNCOG_OP_JZ, exit);
        vornCogNode* loop = test ? Node(body, nullptr, VORNCOG_OP_JMP, top) : nullptr;
        vornCogNode* node = loop ? Node(test, loop, VORNCOG_OP_NOP) : nullptr;
        if (!node) return nullptr;
        // The label goes on the test node, which holds the condition as its child, so that the
        // jump back evaluates the condition again on each pass.
        test->labelBefore = top;
        node->labelAfter = exit;
        return node;
    }

    // The layout is: top, body, condition, JNZ top. The test comes last, so the body runs at least
    // once, and no exit label is needed because a failed test simply runs on.
    vornCogNode* Do()
    {
        const int base = depth;
        const int32_t top = NewLabel();
        if (!top || !Shift()) return nullptr;
        vornCogNode* body = Statement();
        if (!body) return nullptr;
        depth = base + 2;
        if (!Expect(VORNCOG_TOKEN_WHILE) || !Expect('(')) return nullptr;
        vornCogNode* condition = Expression();
        if (!condition) return nullptr;
        depth = base + 5;
        if (!Expect(')') || !Expect(';')) return nullptr;
        depth = base;
        // A fresh node to hold the top label, since the body may be a labelled statement or a loop
        // with a label of its own.
        vornCogNode* start = Node(body, nullptr, VORNCOG_OP_NOP);
        vornCogNode* test = start ? Node(condition, nullptr, VORNCOG_OP_JNZ, top) : nullptr;
        if (!test) return nullptr;
        start->labelBefore = top;
        return Node(start, test, VORNCOG_OP_NOP);
    }

    // The source order is initial, condition, step, body, but the step has to run after the body.
    // The tree therefore gives: initial, top, condition, JZ exit, body, step, JMP top, exit.
    vornCogNode* For()
    {
        const int base = depth;
        // The step's own label is taken like the others although nothing jumps to it.
        const int32_t top = NewLabel();
        const int32_t next = top ? NewLabel() : 0;
        const int32_t exit = next ? NewLabel() : 0;
        if (!exit || !Shift() || !Expect('(')) return nullptr;
        // The first two clauses are parsed as expression statements, which take their own ';' and
        // may be empty.
        vornCogNode* initial = ExpressionStatement();
        if (!initial) return nullptr;
        depth = base + 3;
        vornCogNode* condition = ExpressionStatement();
        if (!condition) return nullptr;
        depth = base + 4;
        // Unlike the other two clauses the step can't be left out: a ')' here starts no expression
        // and is a syntax error.
        vornCogNode* step = Expression();
        if (!step) return nullptr;
        depth = base + 5;
        if (!Expect(')')) return nullptr;
        vornCogNode* body = Statement();
        if (!body) return nullptr;
        depth = base;
        vornCogNode* test = Node(condition, nullptr, VORNCOG_OP_JZ, exit);
        vornCogNode* loop = test ? Node(step, nullptr, VORNCOG_OP_JMP, top) : nullptr;
        vornCogNode* head = loop ? Node(initial, test, VORNCOG_OP_NOP) : nullptr;
        vornCogNode* tail = head ? Node(body, loop, VORNCOG_OP_NOP) : nullptr;
        vornCogNode* node = tail ? Node(head, tail, VORNCOG_OP_NOP) : nullptr;
        if (!node) return nullptr;
        test->labelBefore = top;
        loop->labelBefore = next;
        node->labelAfter = exit;
        return node;
    }

    // Serves goto and call, which differ only in the opcode. The label is asked for by symbol and
    // not by position, so the statement it marks may come later in the script.
    vornCogNode* Jump(uint32_t opcode)
    {
        const int base = depth;
        if (!Shift()) return nullptr;
        if (token != VORNCOG_TOKEN_IDENTIFIER) return SyntaxError();
        const int32_t label = SymbolLabel(static_cast<int32_t>(value.word[0]));
        if (failed || !Shift() || !Expect(';')) return nullptr;
        depth = base;
        return Leaf(opcode, label);
    }

    vornCogNode* Return()
    {
        const int base = depth;
        if (!Shift() || !Expect(';')) return nullptr;
        depth = base;
        return Leaf(VORNCOG_OP_RET);
    }

    vornCogNode* Statement()
    {
        switch (token)
        {
        case VORNCOG_TOKEN_IDENTIFIER:
            // A name may begin a label or an expression, and only the token after it decides. This
            // is the one place where the parser reads a second token ahead.
            return PeekNext() == ':' ? Labelled() : ExpressionStatement();
        case '{':
            return Compound();
        case VORNCOG_TOKEN_IF:
            return If();
        case VORNCOG_TOKEN_WHILE:
            return While();
        case VORNCOG_TOKEN_DO:
            return Do();
        case VORNCOG_TOKEN_FOR:
            return For();
        case VORNCOG_TOKEN_GOTO:
            return Jump(VORNCOG_OP_JMP);
        case VORNCOG_TOKEN_CALL:
            return Jump(VORNCOG_OP_CALL);
        case VORNCOG_TOKEN_RETURN:
            return Return();
        default:
            // Takes every other token, including those that can't begin a statement; they fail in
            // Primary as a syntax error.
            return ExpressionStatement();
        }
    }

    vornCogNode* StatementList()
    {
        const int base = depth;
        // The first statement is parsed without a check, so an empty list, and with it an empty
        // script, is a syntax error.
        vornCogNode* list = Statement();
        if (!list) return nullptr;
        depth = base + 1;
        while (StartsStatement(token))
        {
            vornCogNode* statement = Statement();
            if (!statement || !(list = Node(list, statement, VORNCOG_OP_NOP))) return nullptr;
            // The list so far counts as a single entry again, so a long script needs no more depth
            // than a short one.
            depth = base + 1;
        }
        depth = base;
        return list;
    }
};
} // namespace

// Must be called before each parse, or the next one would start with the buffered bytes, end flag
// and line number of the last. The file is only kept for reading; nothing here closes it.
void vornCogYACC_Restart(stdFile_t file)
{
    inputFile = file;
    position = 0;
    filled = 0;
    atEof = false;
    ended = false;
    scannerFailed = false;
    vornCogYACC_line = 1;
}

int vornCogYACC_Lex()
{
    // Cleared for every token, so words that a token doesn't fill are zero and not left over from
    // an earlier one.
    vornCogYACC_value = {};
    for (;;)
    {
        // Both end states are permanent until a restart: a caller that asks again gets the same
        // token and no further input is read.
        if (scannerFailed) return VORNCOG_TOKEN_FAILED;
        if (ended) return VORNCOG_TOKEN_END;
        const int c = Peek(0);
        if (c == PEEK_EOF)
        {
            ended = true;
            return VORNCOG_TOKEN_END;
        }
        if (c < PEEK_EOF) return PeekFailure(c, "input buffer overflow");

        // Stays 0 when a string or vector has no closing quote; the loop then goes on with the
        // next character.
        int token = 0;
        switch (c)
        {
        case ' ':
        case '\t':
        case '\v':
        case '\f':
            ++position;
            continue;
        case '\n':
        case '\r':
            ++vornCogYACC_line;
            ++position;
            continue;
        case '#':
            if (!SkipToLineEnd()) return VORNCOG_TOKEN_FAILED;
            continue;
        case '/':
        {
            const int next = Peek(1);
            if (next < PEEK_EOF) return PeekFailure(next, "input buffer overflow");
            if (next == '/')
            {
                if (!SkipToLineEnd()) return VORNCOG_TOKEN_FAILED;
                continue;
            }
            ++position;
            return '/';
        }
        case '"':
            token = ScanString();
            break;
        case '\'':
            token = ScanVector();
            break;
        case '<':
            return ScanOperator('=', VORNCOG_TOKEN_LE);
        case '>':
            return ScanOperator('=', VORNCOG_TOKEN_GE);
        case '=':
            return ScanOperator('=', VORNCOG_TOKEN_EQ);
        case '!':
            return ScanOperator('=', VORNCOG_TOKEN_NE);
        case '&':
            return ScanOperator('&', VORNCOG_TOKEN_AND);
        case '|':
            return ScanOperator('|', VORNCOG_TOKEN_OR);
        case '.':
        {
            const int next = Peek(1);
            if (next < PEEK_EOF) return PeekFailure(next, "input buffer overflow");
            // A point followed by a digit starts a flex such as ".5"; any other is a token of its
            // own.
            if (IsDigit(next)) return ScanNumber();
            ++position;
            return '.';
        }
        case ';':
        case '{':
        case '}':
        case ',':
        case ':':
        case '(':
        case ')':
        case '[':
        case ']':
        case '~':
        case '-':
        case '+':
        case '*':
        case '%':
        case '^':
            ++position;
            return c;
        default:
            if (IsLetter(c)) return ScanWord();
            if (IsDigit(c)) return ScanNumber();
            ++position; // any other character means nothing
            continue;
        }
        if (token != 0) return token;
    }
}

int vornCogYACC_Parse()
{
    // Cleared first, so a failed parse can't leave the previous script's tree behind.
    vornCogYACC_root = nullptr;
    Parser parser;
    // Every parse function expects the current token to be loaded already, so the first one is
    // fetched here.
    parser.Advance();
    vornCogNode* root = parser.StatementList();
    // The list stops at the first token that can't start a statement. Anything but the end there,
    // such as a stray '}', makes the script invalid.
    if (root && parser.token != VORNCOG_TOKEN_END) root = parser.SyntaxError();
    if (!root || parser.failed) return 1;
    vornCogYACC_root = root;
    return 0;
}
