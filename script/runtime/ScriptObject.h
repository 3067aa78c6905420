// The registry of live script objects: every compiler object is on one list from birth to death.
#pragma once

#include <cstddef>

// Base part of every object the script compiler makes (expression nodes, statements, items,
// arguments, declarations, scopes). It links itself in front of the selected list when it is
// constructed and unlinks itself, in constant time, when it is destroyed, whichever list is
// selected by then. Owners ask IsLiveScriptObject before deleting a child, so a whole program
// can also be deleted at once with DeleteScriptObjects without deleting anything twice.
class CScriptObject {
public:
    CScriptObject();
    CScriptObject(const CScriptObject&) = delete;
    CScriptObject& operator=(const CScriptObject&) = delete;
    virtual ~CScriptObject();

    // Script objects come from one object pool (ObjectPool.h). Sanitizer builds take them
    // from the general heap instead, so that every object's lifetime and every leak stays
    // visible to the sanitizers.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

private:
    CScriptObject** backLink;  // the link that points at this object: a head or a next field
    CScriptObject* next;       // the object behind this one, or null

    friend void DeleteScriptObjects();
};

extern CScriptObject* g_systemObjects;    // declarations of the system functions
extern CScriptObject* g_scriptObjects;    // everything compiled from the project's scripts
extern CScriptObject** g_objectRegistry;  // head of the selected list

// Selects the list that new objects join and that the two operations below work on.
void SetObjectRegistry(CScriptObject** head);

// True when `object` is on the selected list. Compares addresses only and never touches the
// object, so a dangling pointer may be asked about; null answers false at once.
bool IsLiveScriptObject(const CScriptObject* object);

// Deletes the first object of the selected list, newest first, until the list is empty.
void DeleteScriptObjects();
