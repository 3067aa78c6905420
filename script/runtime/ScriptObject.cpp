// The registry of live script objects: the lists, the selection and the constant-time liveness set.
#include "script/runtime/ScriptObject.h"

#include <unordered_map>

CScriptObject* g_systemObjects = nullptr;
CScriptObject* g_scriptObjects = nullptr;
CScriptObject** g_objectRegistry = &g_scriptObjects;

namespace {

// Beside the lists: each live object's address and the head of the list it is on, so that
// the liveness test is one lookup instead of a walk (every owning destructor asks it for each
// child, and a walk would make deleting a large program quadratic).
// Never destroyed, so objects that die during exit can still unlink themselves.
std::unordered_map<const CScriptObject*, CScriptObject**>& ListOf() {
    static auto* listOf = new std::unordered_map<const CScriptObject*, CScriptObject**>;
    return *listOf;
}

}  // namespace

CScriptObject::CScriptObject() {
    CScriptObject** head = g_objectRegistry;
    backLink = head;
    next = *head;
    if (next) next->backLink = &next;
    *head = this;
    ListOf()[this] = head;
}

CScriptObject::~CScriptObject() {
    *backLink = next;
    if (next) next->backLink = backLink;
    ListOf().erase(this);
}

void SetObjectRegistry(CScriptObject** head) {
    g_objectRegistry = head;
}

bool IsLiveScriptObject(const CScriptObject* object) {
    if (!object) return false;
    const auto& listOf = ListOf();
    const auto found = listOf.find(object);
    return found != listOf.end() && found->second == g_objectRegistry;
}

void DeleteScriptObjects() {
    while (*g_objectRegistry) delete *g_objectRegistry;
}
