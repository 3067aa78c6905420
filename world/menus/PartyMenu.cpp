// The party menu: the members of the operated character's party, and for a chosen member its
// status sheet, the exchange of goods with it, control passed to it and its place exchanged
// with another member's.
#include "world/menus/PartyMenu.h"

#include <utility>

#include "platform/Format.h"
#include "scenario/Accessors.h"
#include "world/WorldTexts.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/ItemContainer.h"
#include "world/model/Party.h"
#include "world/view/MiniStatus.h"
#include "world/window/MessageWindow.h"

// Shows the party's members in a list and, for the chosen one, an action window on top of it, each
// in its own loop. Actions return to the action window, and cancel there returns to the list;
// cancel in the list answers 0. Only taking control leaves both loops at once: it sets
// g_currentChara and answers 1, upon which CChara::MainMenu ends so that its caller can go on with
// the new character. Options carry values (a member's pointer or an action), because the row alone
// does not tell what was chosen.
int32_t g_partyActionCursor = 0;

namespace {

constexpr int32_t kTranslucent = 1;
constexpr int32_t kListFlags = 3;  // translucent, scroll marks
constexpr int32_t kMenuWidth = 15;
constexpr int32_t kMembersHeight = 10;
constexpr int32_t kActionsHeight = 6;
constexpr int32_t kNoticeWidth = 20;
constexpr int32_t kNoticeHeight = 5;

// The member action window's actions, as its options' values.
enum PartyAction : int { kActionStatus, kActionGoods, kActionControl, kActionReorder };

void PushOptionText(CMessageWindow* window, intptr_t value, const char* text, uint32_t colour) {
    window->PushOption(value);
    window->PushString(text, colour, 0);
}

// A refusal in a window of its own at (x, y), until a key.
void Refuse(const char* text, int32_t x, int32_t y) {
    CMessageWindow window;
    window.Init(x, y, kNoticeWidth, kNoticeHeight, kListFlags);
    window.Draw();
    window.PushString(text, GetTextColor(), 0);
    window.Message(true);
    window.Hide();
}

// The refusal for a member that lies down, when it does.
bool RefuseFallen(const CChara& member, int32_t x, int32_t y) {
    if (member.life > 0) return false;
    Refuse(FormatString(kPartyDownFormat, member.messageName.text, GetTermIncapacitated()), x, y);
    return true;
}

// How far goods may be handed over: the party item range and half a cell, none without range.
double GoodsReach() {
    // A range of 3 reaches 3.5. Without a range the reach is 0, and a distance above 0 is refused.
    const int32_t range = GetPartyItemRange();
    return range > 0 ? range + 0.5 : 0;
}

}  // namespace

int CParty::PartyMenu(int32_t x, int32_t y) {
    CMessageWindow window;
    window.Init(x, y, kMenuWidth, kMembersHeight, kListFlags);
    int row = -1;  // at first the operated character's row
    {
        // The row stays -1 when the operated character is not among the members. The null test
        // keeps an empty node from matching when nobody is operated.
        int n = 0;
        for (CCharaList* node = members; node != nullptr; node = node->Next(), ++n)
            if (node->Chara() != nullptr && node->Chara() == g_currentChara) row = n;
    }
    for (;;) {
        window.Draw();
        window.Clear();
        window.PushString(name.text, GetTextColor(), 0);
        int rows = 0;
        for (CCharaList* node = members; node != nullptr; node = node->Next(), ++rows) {
            // A node without a character still gets a row, with an empty name and value 0, so that
            // row indexes and node positions stay equal.
            CChara* member = node->Chara();
            const bool operated = member != nullptr && member == g_currentChara;
            PushOptionText(&window, reinterpret_cast<intptr_t>(member),
                           member != nullptr ? member->messageName.text : "",
                           operated ? GetHighlightColor() : GetTextColor());
        }
        PushOptionText(&window, 0, GetTermCancel(), GetTextColor());
        intptr_t value = 0;
        const int chosen = window.Select(row, rows, &value, 0);
        // Cancel is told by its row, not its value: an empty node's value is 0 as well.
        if (chosen < 0 || chosen >= rows) {
            window.Hide();
            return 0;
        }
        row = chosen;
        CChara* member = reinterpret_cast<CChara*>(value);
        if (member == nullptr) continue;

        CMessageWindow actions;
        actions.Init(x + 1, y + 1, kMenuWidth, kActionsHeight, kTranslucent);
        for (;;) {
            actions.Draw();
            actions.Clear();
            actions.PushString(member->messageName.text, GetTextColor(), 0);
            // Counts the actions pushed, which is also the cancel row's index. For the operated
            // character the rows are status, reorder, cancel (count 2); for another member status,
            // goods, control, reorder, cancel (count 4). Row 1 thus means reorder in one case and
            // goods in the other, so the choice is read from the option's value.
            int count = 0;
            PushOptionText(&actions, kActionStatus, GetTermStatus(), GetTextColor());
            ++count;
            if (member != g_currentChara) {
                PushOptionText(&actions, kActionGoods, kPartyGoods, GetTextColor());
                PushOptionText(&actions, kActionControl, kPartyControl, GetTextColor());
                count += 2;
            }
            PushOptionText(&actions, kActionReorder, kPartyReorder, GetTextColor());
            ++count;
            PushOptionText(&actions, -1, GetTermCancel(), GetTextColor());
            intptr_t action = -1;
            const int picked = actions.Select(g_partyActionCursor, count, &action, 0);
            if (picked < 0 || picked >= count) {
                actions.Hide();
                break;
            }
            // What is remembered is the row, not the action, and it is shared by all members.
            g_partyActionCursor = picked;
            if (action == kActionStatus) {
                member->StatusSheet(x + 2, y + 2);
            } else if (action == kActionGoods) {
                // A fallen member is refused first, whatever its distance.
                if (RefuseFallen(*member, x + 2, y + 2)) continue;
                if (g_currentChara == nullptr) continue;
                if (g_currentChara->GetDistance(member) > GoodsReach()) {
                    Refuse(kPartyTooFar, x + 2, y + 2);
                    continue;
                }
                // The exchange runs from the member's goods toward the operated character; a
                // member without an inventory has nothing to open.
                if (member->inventory != nullptr)
                    member->inventory->ItemListMenu(x + 2, y + 2, g_currentChara);
            } else if (action == kActionControl) {
                if (RefuseFallen(*member, x + 2, y + 2)) continue;
                // The new character's action gauge is not tested here; OpenMainMenu does that
                // after the 1 has ended the old character's menu.
                g_currentChara = member;
                member->CenterView();
                actions.Hide();
                window.Hide();
                return 1;
            } else if (action == kActionReorder) {
                CMessageWindow targets;
                targets.Init(x + 2, y + 2, kMenuWidth, kMembersHeight, kListFlags);
                targets.Draw();
                targets.PushString(kPartyReorderTitle, GetTextColor(), 0);
                int target = -1;
                CChara* other = SelectMember(&targets, member, &target);
                targets.Hide();
                // Nobody chosen, or the member itself, changes nothing.
                if (other == nullptr || other == member) continue;
                // The two nodes exchange their characters; the keys stay where they were.
                CCharaList* mine = nullptr;
                CCharaList* theirs = nullptr;
                for (CCharaList* node = members; node != nullptr; node = node->Next()) {
                    // The first node holding each character counts; both must be found before
                    // anything is exchanged.
                    if (node->Chara() == member && mine == nullptr) mine = node;
                    if (node->Chara() == other && theirs == nullptr) theirs = node;
                }
                if (mine == nullptr || theirs == nullptr) continue;
                // Only the characters change places, while the nodes and their links stay. With A,
                // B, C and A exchanged with C, the list becomes C, B, A.
                std::swap(mine->object, theirs->object);
                // The list's cursor follows the member to its new place, row 2 for A in that
                // example.
                row = target;
                // The mini status is closed and shown again once the new order stands.
                g_miniStatusWindow.Hide();
                ::ShowMiniStatus();
            }
        }
    }
}
