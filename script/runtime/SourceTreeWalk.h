// The one walk of the source tree in tree order: a folder, its subfolders whole, then its sources.
#pragma once

#include <vector>

#include "script/runtime/ScriptSource.h"
#include "script/runtime/SourceTreeNode.h"

// Calls enter(folder) when a folder is reached (the root first), then walks each subfolder
// whole in chain order, then calls visit(source) for each of the folder's sources in chain
// order. The walk keeps its own stack, so a deep tree never becomes stack depth; a callback
// may throw, and nothing is left behind.
template <class Enter, class Visit>
void WalkSourceTree(CSourceTreeFolder* root, Enter enter, Visit visit) {
    if (root == nullptr) return;
    struct Item {
        CSourceTreeFolder* folder;
        CRecord* nextChild;
    };
    enter(root);
    std::vector<Item> stack{{root, root->firstFolder}};
    while (!stack.empty()) {
        Item& top = stack.back();
        if (top.nextChild != nullptr) {
            auto* child = static_cast<CSourceTreeFolder*>(top.nextChild);
            top.nextChild = child->next;
            enter(child);
            stack.push_back({child, child->firstFolder});
            continue;
        }
        for (CRecord* s = top.folder->firstSource; s != nullptr; s = s->next) {
            visit(static_cast<CScriptSource*>(s));
        }
        stack.pop_back();
    }
}

// Every source in tree order.
template <class F>
void ForEachSource(CSourceTreeFolder* root, F f) {
    WalkSourceTree(
        root, [](CSourceTreeFolder*) {}, f);
}
