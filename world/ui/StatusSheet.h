// The status sheet of a character (CChara::StatusSheet, declared with the character) and the
// attribute names it lists, which the target rows of magic show as well.
#pragma once

class CMessageWindow;
class CRecord;

// Per reference of `list` whose attribute is resolved, its name in the attribute's colour with
// ", " (text colour) before every one but the first; "-" in the text colour when none was.
void ListAttributeNames(const CRecord* list, CMessageWindow* window);
